// Both request routines give a body only when it arrived whole.

#include "util/HttpRequestViaInet.h"
#include "util/HttpRequestViaWinHttp.h"

#include "support/Gate.h"
#include "support/HostileResponses.h"
#include "support/HttpTestHelpers.h"
#include "support/LocalHttpServer.h"
#include "support/RawHttpServer.h"

#include <gtest/gtest.h>

using namespace util;
using namespace testsupport;

namespace {

struct Outcome
{
    std::string body;
    std::string cookies;
};

// Each routine with the URL alone, as the speech routines call it, plus the cookies it reports.
const std::pair<const char*, std::function<Outcome(const std::string&)>> kRoutines[] = {
    {"WinHttp",
     [](const std::string& url) {
         Text cookies;
         const ByteBuffer body = HttpRequestViaWinHttp(url, {.cookiesOut = &cookies});
         return Outcome{AsString(body), cookies};
     }},
    {"Inet",
     [](const std::string& url) {
         Text cookies;
         const ByteBuffer body = HttpRequestViaInet(url, {.cookiesOut = &cookies});
         return Outcome{AsString(body), cookies};
     }},
};

} // namespace

// Each routine gets two answers that stop part-way, and the body and cookies must both come back
// empty even though the headers, Set-Cookie included, arrived in full.
TEST(HttpWholeOrNothing, ACutOffBodyGivesNoBytes)
{
    // The first answer promises 4805 bytes but sends these 1601. The second sends them as one
    // chunk of size 641 hex (1601) and then never sends the closing zero-size chunk.
    const std::string part(1601, 'a');
    const std::pair<const char*, std::string> answers[] = {
        {"1601 of 4805 bytes", "HTTP/1.1 200 OK\r\nSet-Cookie: c=1\r\nContent-Length: 4805\r\n\r\n" + part},
        {"chunked without its end",
         "HTTP/1.1 200 OK\r\nSet-Cookie: c=1\r\nTransfer-Encoding: chunked\r\n\r\n641\r\n" + part + "\r\n"},
    };
    for (const auto& [routine, request] : kRoutines) {
        for (const auto& [what, raw] : answers) {
            SCOPED_TRACE(std::string(routine) + ": " + what);
            // The handler gives the prepared bytes as the whole answer to any request, so the
            // response can break HTTP framing in a way a library server would not.
            RawHttpServer server([raw = raw](const RawRequest&) { return raw; });
            const Outcome outcome = request(server.Url("/speech"));
            // An empty body is the only outcome allowed, whichever way the body was cut.
            EXPECT_EQ(outcome.body.size(), 0u);
            EXPECT_EQ(outcome.cookies, "") << "nothing of a failed response counts";
            // Exactly one request shows the routine neither retried nor asked again before giving
            // up.
            ASSERT_EQ(server.Requests().size(), 1u);
        }
        // The same server, whole, is read whole.
        RawHttpServer whole(Answer({}, part));
        // This is the control case: an answer that is complete (going by the test's own comment)
        // is read in full by the same routine, so the empty results above come from the cut and
        // not from this server.
        EXPECT_EQ(request(whole.Url("/speech")).body, part) << routine;
    }
}

TEST(HttpWholeOrNothing, AnIdleTimeOutPartWayGivesNoBytes)
{
    Gate rest;
    // The opener is declared after the server, so it is destroyed first and opens the gate before
    // the server is torn down; the stalled handler can then return instead of blocking the
    // server's destructor.
    LocalHttpServer server;
    GateOpener opener{rest};
    // The handler is given the same 4805 and 1601 as the cut-off case, plus the gate it waits on.
    server.On("/stall", StallAfter(4805, 1601, rest));
    // Starting at -1 proves the routine wrote the 0 checked below rather than leaving the value
    // untouched.
    int status = -1;
    EXPECT_TRUE(
        HttpRequestViaWinHttp(server.Url("/stall"), {.statusOut = &status, .timeoutSeconds = 1}).empty());
    EXPECT_EQ(status, 0);
}
