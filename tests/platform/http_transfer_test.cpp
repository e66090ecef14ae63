/*
 * Tests when PerformHttpTransfer counts an answer as received. It uses a raw server that writes
 * exact bytes, and a local server whose handlers stall, trickle or send without end. Any failure
 * must leave the whole result empty, as ExpectFailed checks. A deadline, a body cap and a
 * cancellation are applied through ScopedHttpTransferLimits for the life of that object; nested
 * scopes keep the tighter value, and a scope on one thread does not touch transfers on another.
 * Gates hold handlers back, and each opener is declared after its server so that it is destroyed,
 * and opens the gate, before the server shuts down.
 */
#include "platform/HttpTransfer.h"

#include "support/Gate.h"
#include "support/HostileResponses.h"
#include "support/LocalHttpServer.h"
#include "support/RawHttpServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

using namespace std::chrono_literals;
using platform::HttpTransferLimits;
using platform::HttpTransferRequest;
using platform::HttpTransferResult;
using platform::PerformHttpTransfer;
using platform::ScopedHttpTransferLimits;
using testsupport::LocalHttpServer;
using testsupport::RawHttpServer;
using testsupport::RawRequest;

namespace {

HttpTransferRequest Get(const std::string& url)
{
    HttpTransferRequest request;
    request.url = url;
    return request;
}

// What a failed transfer must look like: nothing of what did arrive.
void ExpectFailed(const HttpTransferResult& result)
{
    // A false received flag must come with every other field empty, so no caller can use part of a
    // cut-off answer.
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.body.size(), 0u);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.statusLine, "");
    EXPECT_TRUE(result.headerLines.empty());
}

// The deadline is an absolute steady_clock time taken when this runs, so a negative offset gives
// one that has already passed.
HttpTransferLimits Deadline(std::chrono::milliseconds after)
{
    HttpTransferLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + after;
    return limits;
}

HttpTransferLimits Cap(std::size_t bytes)
{
    HttpTransferLimits limits;
    limits.maxBodyBytes = bytes;
    return limits;
}

} // namespace

TEST(HttpTransfer, ABodyThatDidNotArriveWholeIsAFailureWithNothingInIt)
{
    struct Case
    {
        const char* what;
        std::string raw; // the whole answer; the server closes the connection after it
        bool complete;
    };
    // 1601 bytes against a declared length of 4805 leaves the body 3204 bytes short.
    const std::string part(1601, 'a');
    const Case cases[] = {
        {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 4805\r\n\r\n" + part, false},
        {"headers, then nothing", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", false},
        {"chunked without its last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false},
        {"chunk cut in the middle", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nhello",
         false},
        {"cut inside the headers", "HTTP/1.1 200 OK\r\nContent-Len", false},
        {"chunked, whole", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         true},
        {"ended by the close, as HTTP/1.0 bodies are", "HTTP/1.0 200 OK\r\n\r\nhello", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server writes c.raw and closes, so the client sees exactly these bytes and then the
        // end of the stream.
        RawHttpServer server([&](const RawRequest&) { return c.raw; });
        const HttpTransferResult result = PerformHttpTransfer(Get(server.Url("/a")));
        // An HTTP/1.0 answer with no length is complete at the close, unlike the HTTP/1.1 cases
        // with a declared length or chunking.
        if (c.complete) {
            EXPECT_TRUE(result.received);
            EXPECT_EQ(std::string(result.body.begin(), result.body.end()), "hello");
        } else {
            ExpectFailed(result);
        }
    }
}

TEST(HttpTransfer, AnIdleTimeOutPartWayIsAFailure)
{
    testsupport::Gate rest;
    LocalHttpServer server;
    testsupport::GateOpener opener{rest};
    server.On("/stall", testsupport::StallAfter(4805, 1601, rest));
    HttpTransferRequest request = Get(server.Url("/stall"));
    // The 200 ms idle limit ends the wait once the server stops sending; the gate keeps the
    // handler from finishing before the test ends.
    request.receiveTimeoutMs = 200;
    ExpectFailed(PerformHttpTransfer(request));
}

TEST(HttpTransfer, TheDeadlineEndsATransferHoweverTheBytesTrickle)
{
    LocalHttpServer server;
    // One byte every 20 ms never trips an idle time-out; the whole body would take four seconds.
    server.On("/trickle", testsupport::Trickle(200, 20ms));
    HttpTransferRequest request = Get(server.Url("/trickle"));
    // Gaps of 20 ms stay well under the 1000 ms idle limit, so only the 300 ms deadline can end
    // this transfer.
    request.receiveTimeoutMs = 1000;
    {
        ScopedHttpTransferLimits limits(Deadline(300ms));
        ExpectFailed(PerformHttpTransfer(request));
    }
    // A deadline already past fails a transfer before it reaches the server.
    const std::size_t before = server.RequestCount();
    {
        ScopedHttpTransferLimits limits(Deadline(-1ms));
        ExpectFailed(PerformHttpTransfer(request));
    }
    // An unchanged count shows the past deadline failed the transfer before any request was sent.
    EXPECT_EQ(server.RequestCount(), before);

    // The limits end with their scope.
    server.Respond("/quick", 200, "quick");
    // Outside both scopes no deadline applies, so a quick answer is received.
    EXPECT_TRUE(PerformHttpTransfer(Get(server.Url("/quick"))).received);
}

TEST(HttpTransfer, TheDeadlineCoversEveryRedirectHop)
{
    testsupport::Gate answer;
    LocalHttpServer server;
    testsupport::GateOpener opener{answer};
    server.On("/from",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/silent", 302); });
    server.On("/silent", testsupport::Silent(answer));
    ScopedHttpTransferLimits limits(Deadline(300ms));
    ExpectFailed(PerformHttpTransfer(Get(server.Url("/from"))));
    // Both the redirect and the silent hop were requested, so the deadline set before the first
    // hop still ended the second.
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST(HttpTransfer, ABodyBeyondTheCapFailsAtTheCap)
{
    LocalHttpServer server;
    server.Respond("/exact", 200, std::string(1000, 'x'));
    server.Respond("/over", 200, std::string(1001, 'x'));
    server.On("/chunked-over", testsupport::Endless(1001));
    // Far more than the cap: the client must stop reading, not the server stop sending.
    server.On("/endless", testsupport::Endless(std::size_t{1} << 40));

    // The cap is inclusive: 1000 bytes pass and 1001 fail, whether sent with a length or chunked.
    ScopedHttpTransferLimits limits(Cap(1000));
    const HttpTransferResult exact = PerformHttpTransfer(Get(server.Url("/exact")));
    EXPECT_TRUE(exact.received);
    EXPECT_EQ(exact.body.size(), 1000u);
    for (const char* path : {"/over", "/chunked-over", "/endless"}) {
        SCOPED_TRACE(path);
        // The 2^40-byte stream must fail once the cap is reached, with the client stopping its own
        // reading.
        ExpectFailed(PerformHttpTransfer(Get(server.Url(path))));
    }
}

TEST(HttpTransfer, NestedLimitsKeepTheTighterOfEach)
{
    LocalHttpServer server;
    server.Respond("/body", 200, std::string(600, 'x'));
    ScopedHttpTransferLimits outer(Cap(500));
    {
        ScopedHttpTransferLimits inner(Cap(1000));
        // The inner cap of 1000 is looser than the outer 500, so 500 holds and the 600-byte body
        // fails.
        ExpectFailed(PerformHttpTransfer(Get(server.Url("/body"))));
    }
    {
        SCOPED_TRACE("the outer cap still holds");
        // An inner scope that sets only a deadline leaves the outer cap in force.
        ScopedHttpTransferLimits inner(Deadline(10s));
        ExpectFailed(PerformHttpTransfer(Get(server.Url("/body"))));
    }
}

TEST(HttpTransfer, ACancellationEndsItsTransfersAndOnlyThose)
{
    testsupport::Gate answer;
    LocalHttpServer server;
    testsupport::GateOpener opener{answer};
    server.On("/silent", testsupport::Silent(answer));
    server.Respond("/quick", 200, "quick");

    // Shared so that the worker's limits and this thread can both reach the same token.
    auto cancellation = std::make_shared<platform::HttpCancellation>();
    auto transfer = std::async(std::launch::async, [&] {
        HttpTransferLimits limits;
        limits.cancellation = cancellation;
        ScopedHttpTransferLimits scope(limits);
        return PerformHttpTransfer(Get(server.Url("/silent")));
    });
    while (server.RequestCount() == 0)
        std::this_thread::sleep_for(5ms);
    // The transfer is still running before the cancel, which shows that the cancel is what ends
    // it.
    EXPECT_EQ(transfer.wait_for(0ms), std::future_status::timeout);
    cancellation->Cancel();
    // Ended by the cancellation: the server is still holding its answer back.
    ExpectFailed(transfer.get());
    // The token stays cancelled after use.
    EXPECT_TRUE(cancellation->Cancelled());

    // Another thread's transfers are not affected; a cancelled scope fails at once.
    EXPECT_TRUE(PerformHttpTransfer(Get(server.Url("/quick"))).received);
    HttpTransferLimits limits;
    limits.cancellation = cancellation;
    ScopedHttpTransferLimits scope(limits);
    const std::size_t before = server.RequestCount();
    ExpectFailed(PerformHttpTransfer(Get(server.Url("/quick"))));
    // A scope holding an already-cancelled token fails the transfer before any request reaches the
    // server.
    EXPECT_EQ(server.RequestCount(), before);
}

TEST(HttpTransfer, AnAbortPartWayThroughABodyLeavesNothing)
{
    testsupport::Gate rest;
    LocalHttpServer server;
    testsupport::GateOpener opener{rest};
    server.On("/stall", testsupport::StallAfter(4805, 1601, rest));
    auto transfer =
        std::async(std::launch::async, [&] { return PerformHttpTransfer(Get(server.Url("/stall"))); });
    while (server.RequestCount() == 0)
        std::this_thread::sleep_for(5ms);
    // The pause lets the first part of the body arrive, so the abort lands in the middle of the
    // body.
    std::this_thread::sleep_for(50ms); // let the first part arrive
    platform::SetHttpTransfersAborted(true);
    ExpectFailed(transfer.get());
    // This test has no fixture to reset the global switch, so it turns the switch off itself.
    platform::SetHttpTransfersAborted(false);
}

TEST(HttpTransfer, RedirectPolicies)
{
    using platform::RedirectAllowed;
    using platform::RedirectPolicy;
    struct Case
    {
        RedirectPolicy policy;
        const char* from;
        const char* to;
        bool allowed;
    };
    // Schemes compare without regard to case (HTTPS to Http counts as a downgrade). NoDowngrade
    // allows http to https but refuses other schemes. SameSchemeOnly refuses a change either way.
    // Never refuses even a same-host redirect.
    const Case cases[] = {
        {RedirectPolicy::NoDowngrade, "http://a/", "http://b/", true},
        {RedirectPolicy::NoDowngrade, "http://a/", "https://b/", true},
        {RedirectPolicy::NoDowngrade, "https://a/", "https://b/", true},
        {RedirectPolicy::NoDowngrade, "https://a/", "http://b/", false},
        {RedirectPolicy::NoDowngrade, "HTTPS://a/", "Http://b/", false},
        {RedirectPolicy::NoDowngrade, "http://a/", "ftp://b/", false},
        {RedirectPolicy::NoDowngrade, "http://a/", "file:///etc/passwd", false},
        {RedirectPolicy::SameSchemeOnly, "http://a/", "http://b/", true},
        {RedirectPolicy::SameSchemeOnly, "https://a/", "https://b/", true},
        {RedirectPolicy::SameSchemeOnly, "http://a/", "https://b/", false},
        {RedirectPolicy::SameSchemeOnly, "https://a/", "http://b/", false},
        {RedirectPolicy::Never, "http://a/", "http://a/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(RedirectAllowed(c.policy, c.from, c.to), c.allowed);
    }
}
