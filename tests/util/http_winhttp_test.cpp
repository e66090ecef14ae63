/*
 * Exercises HttpRequestViaWinHttp against local servers. RawHttpServer returns a fixed answer and
 * records each request's request line, header lines and body; LocalHttpServer serves routes and
 * also stands in for a proxy. Each call passes an options struct built with designated
 * initialisers. The tests then check the returned bytes, the out-parameters (status, response
 * headers, cookies) and the header text the routine completes in place. Out-parameters are seeded
 * with stale values so the failure cases can show they were reset to empty or zero.
 */
#include "util/HttpRequestViaWinHttp.h"

#include "runtime/TextOps.h"
#include "support/Gate.h"
#include "support/LocalHttpServer.h"
#include "support/HttpTestHelpers.h"
#include "support/RawHttpServer.h"
#include "support/SelfSignedTlsServer.h"

#include <gtest/gtest.h>

using namespace util;
using namespace testsupport;

namespace {

// This splits the completed header text at CR LF so it can be compared line by line with the
// expected vectors; the last line carries no trailing break.
std::vector<std::string> Lines(const std::string& text)
{
    return runtime::SplitText(text, "\r\n");
}

} // namespace

TEST(HttpRequestViaWinHttp, PlainGetSendsTheDefaultHeadersAndReturnsEverything)
{
    const std::string longBody(2500, 'z');
    RawHttpServer server(Answer({"X-Server: 1"}, longBody + "end"));
    const std::string url = server.Url("/a?b=1");
    // The "stale" seed proves cookiesOut is overwritten with empty text when the response sets no
    // cookie.
    Text headers, headersOut, cookiesOut = "stale";
    int status = -1;
    const ByteBuffer body = HttpRequestViaWinHttp(
        url,
        {.cookiesOut = &cookiesOut, .headers = &headers, .headersOut = &headersOut, .statusOut = &status});

    EXPECT_EQ(AsString(body), longBody + "end");
    EXPECT_EQ(status, 200);
    // Content-Length 2503 is the 2500 'z' bytes plus "end". The status line is left out, and every
    // header line, the last included, ends with CR LF.
    EXPECT_EQ(headersOut, "X-Server: 1\r\nContent-Length: 2503\r\nConnection: close\r\n");
    EXPECT_EQ(cookiesOut, "");
    // These are the default header lines in the order the routine adds them to an empty header
    // text.
    const std::vector<std::string> expected = {"Accept: */*", "Referer: " + url, "Accept-Language: zh-cn",
                                               kDefaultAgentLine};
    // Unlike headersOut, the completed request header text has no CR LF after its last line.
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" + kDefaultAgentLine);
    const auto sent = server.Requests().at(0);
    EXPECT_EQ(sent.requestLine, "GET /a?b=1 HTTP/1.1");
    // The server must have received exactly the lines written back into headers.
    EXPECT_EQ(CallerLines(sent), expected);
    EXPECT_EQ(sent.body, "");
}

TEST(HttpRequestViaWinHttp, MethodAndHeaderTextCompletion)
{
    RawHttpServer server(Answer({}));
    const std::string url = server.Url("/m");
    const std::string ref = "Referer: " + url;
    const std::string form = "Content-Type: application/x-www-form-urlencoded";
    struct Case
    {
        int method;
        std::string headers;
        std::string requestLine;
        std::vector<std::string> completed;
        std::vector<std::string> wire; // when the object folds lines of one name: what goes out
    };
    const Case cases[] = {
        {8, "", "GET /m HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine}, {}},
        {-1, "", "GET /m HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine}, {}},
        {1, "", "POST /m HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine, form}, {}},
        {1,
         "content-type: text/xml",
         "POST /m HTTP/1.1",
         {"Content-Type: text/xml", "Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine},
         {}},
        {1,
         "Content-type: text/xml",
         "POST /m HTTP/1.1",
         {"Content-type: text/xml", "Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine, form},
         {"Content-type: application/x-www-form-urlencoded", "Accept: */*", ref, "Accept-Language: zh-cn",
          kDefaultAgentLine}},
        {0,
         "accept: text/html",
         "GET /m HTTP/1.1",
         {"accept: text/html", "Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine},
         {"accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine}},
        {0,
         "Accept-Language: en",
         "GET /m HTTP/1.1",
         {"Accept-Language: en", "Accept: */*", ref, kDefaultAgentLine},
         {}},
        {0, "X-Accept: 1", "GET /m HTTP/1.1", {"X-Accept: 1", ref, "Accept-Language: zh-cn", kDefaultAgentLine}, {}},
        {0,
         "User-Agent: Mine/1",
         "GET /m HTTP/1.1",
         {"User-Agent: Mine/1", "Accept: */*", ref, "Accept-Language: zh-cn"},
         {}},
        {0,
         "user-agent: Mine/1",
         "GET /m HTTP/1.1",
         {"user-agent: Mine/1", "Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine},
         {"user-agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", "Accept: */*", ref,
          "Accept-Language: zh-cn"}},
        {2,
         "Referer: http://elsewhere/",
         "HEAD /m HTTP/1.1",
         {"Referer: http://elsewhere/", "Accept: */*", "Accept-Language: zh-cn", kDefaultAgentLine},
         {}},
        {5, "", "DELETE /m HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn", kDefaultAgentLine}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", headers \"" + c.headers + "\"");
        Text headers = c.headers;
        // The returned body is ignored; only the completed headers and what reached the server
        // matter here.
        HttpRequestViaWinHttp(url, {.method = c.method, .headers = &headers});
        EXPECT_EQ(Lines(headers), c.completed);
        // The server keeps every request it received, so back() is the one sent for this case.
        const auto sent = server.Requests().back();
        EXPECT_EQ(sent.requestLine, c.requestLine);
        // An empty wire list means the completed lines went out unchanged.
        EXPECT_EQ(CallerLines(sent), c.wire.empty() ? c.completed : c.wire);
    }
}

TEST(HttpRequestViaWinHttp, BodyChoiceAndCookieHeader)
{
    RawHttpServer server(Answer({}));
    const std::string url = server.Url("/b");
    struct Case
    {
        int method;
        std::string body;
        ByteBuffer bytes;
        std::string sent;
    };
    // Non-empty bodyBytes replaces body, and the zero byte in the middle is sent. A GET still
    // sends its body. An empty body sends nothing.
    const Case cases[] = {
        {1, "text=1", {}, "text=1"},
        {1, "text=1", {'b', 0, 'y'}, std::string("b\0y", 3)},
        {0, "get body", {}, "get body"},
        {1, "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        HttpRequestViaWinHttp(url, {.method = c.method, .body = c.body, .bodyBytes = c.bytes});
        EXPECT_EQ(server.Requests().back().body, c.sent);
    }

    Text cookies; // given, but empty: still a Cookie header, first of all
    HttpRequestViaWinHttp(url, {.cookies = &cookies});
    const auto lines = CallerLines(server.Requests().back());
    ASSERT_FALSE(lines.empty());
    // The line is "Cookie:" with no value, standing before the caller's other headers.
    EXPECT_EQ(lines.front(), "Cookie:");
}

TEST(HttpRequestViaWinHttp, ReceivedCookiesAreCollectedAndMerged)
{
    // Only lines spelled exactly "Set-Cookie: " are collected, so x, y and z never appear. Each
    // cookie keeps only its name=value part, dropping path, HttpOnly and Max-Age.
    RawHttpServer server(
        Answer({"Set-Cookie: a=1; path=/; HttpOnly", "Set-Cookie: b=2", "set-cookie: x=1", "Set-Cookie:y=1",
                "Set-Cookie: gone=deleted; Max-Age=0", "X-Set-Cookie: z=1"}));
    const std::string url = server.Url("/c");
    struct Case
    {
        std::optional<std::string> cookies;
        bool merge;
        std::string cookiesOut;
        std::string cookiesAfter;
    };
    // Without given cookies, cookiesOut is the received list as is, deleted cookie included, and
    // the null pointer leaves the local text "". Merging with given text (even empty) lets
    // received values win (b=9 becomes b=2), keeps new names (c=3), drops "gone" because of its
    // Max-Age=0, and writes the result back into cookies. With merge off, the given "c=3" stays
    // untouched.
    const Case cases[] = {
        {std::nullopt, true, "a=1; b=2; gone=deleted", ""},
        {"b=9; c=3; gone=7", true, "a=1; b=2; c=3", "a=1; b=2; c=3"},
        {"", true, "a=1; b=2", "a=1; b=2"},
        {"c=3", false, "a=1; b=2; gone=deleted", "c=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookies.value_or("(omitted)"));
        Text cookies = c.cookies.value_or("");
        Text cookiesOut;
        HttpRequestViaWinHttp(
            url,
            {.cookies = c.cookies ? &cookies : nullptr, .cookiesOut = &cookiesOut, .mergeCookies = c.merge});
        EXPECT_EQ(cookiesOut, c.cookiesOut);
        EXPECT_EQ(cookies, c.cookiesAfter);
    }
    // Header text with no Set-Cookie line yields an empty cookie list.
    EXPECT_EQ(CollectResponseCookies("Content-Length: 0\r\n"), "");
}

TEST(HttpRequestViaWinHttp, ProxyWithAndWithoutAuthorisation)
{
    testsupport::LocalHttpServer proxy;
    // The fallback answers every request with "via", so any host asked through the proxy gets that
    // body.
    proxy.SetFallback(
        [](const httplib::Request&, httplib::Response& res) { res.set_content("via", "text/plain"); });
    RawHttpServer direct(Answer({}, "direct"));
    const std::string proxyText = "127.0.0.1:" + std::to_string(proxy.Port());

    // The host cannot be reached directly, so a body of "via" proves the request went through the
    // proxy.
    EXPECT_EQ(
        AsString(HttpRequestViaWinHttp("http://example.invalid/p?q=1",
                                       {.proxy = proxyText, .proxyUser = "user", .proxyPassword = "pass"})),
        "via");
    // The proxy sees the absolute URL as the request target, query included.
    EXPECT_EQ(proxy.LastRequest().target, "http://example.invalid/p?q=1");
    // The Basic credentials are built from proxyUser and proxyPassword and sent with the first
    // request, without waiting for a challenge.
    EXPECT_EQ(proxy.LastRequest().Header("Proxy-Authorization"), "Basic dXNlcjpwYXNz");

    // With proxyAuthMode 2 and a user but no password, the request still reaches the proxy, as the
    // count of 2 below shows, but carries no Proxy-Authorization header.
    HttpRequestViaWinHttp("http://example.invalid/2",
                          {.proxy = proxyText, .proxyUser = "user", .proxyAuthMode = 2});
    EXPECT_EQ(proxy.RequestCount(), 2u);
    EXPECT_FALSE(proxy.LastRequest().HasHeader("Proxy-Authorization"));

    // No proxy: the login goes nowhere.
    EXPECT_EQ(
        AsString(HttpRequestViaWinHttp(direct.Url("/"), {.proxyUser = "user", .proxyPassword = "pass"})),
        "direct");
    EXPECT_TRUE(direct.Requests().at(0).LinesNamed("Proxy-Authorization").empty());
    // The unchanged count shows the direct call never touched the proxy.
    EXPECT_EQ(proxy.RequestCount(), 2u);
}

TEST(HttpRequestViaWinHttp, RedirectsFollowedOrNot)
{
    testsupport::LocalHttpServer server;
    server.On("/from", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to", 302); });
    server.Respond("/to", 200, "arrived");
    int status = 0;
    Text headersOut;
    // With redirects followed, the body and the 200 status both come from /to.
    EXPECT_EQ(AsString(HttpRequestViaWinHttp(server.Url("/from"), {.statusOut = &status})), "arrived");
    EXPECT_EQ(status, 200);
    // With noRedirect, the 302 itself is returned, and its Location header can be read from
    // headersOut.
    HttpRequestViaWinHttp(server.Url("/from"),
                          {.headersOut = &headersOut, .statusOut = &status, .noRedirect = true});
    EXPECT_EQ(status, 302);
    EXPECT_NE(headersOut.find("Location: /to"), std::string::npos);
}

TEST(HttpRequestViaWinHttp, TimeOutEndsTheWaitForALateServer)
{
    // The server answers after three seconds; a one-second time-out must give up first.
    testsupport::Gate gate;
    // The handler waits up to three seconds on the gate. The opener below releases it at the end
    // of the test so the server thread can finish.
    RawHttpServer server([gate](const RawRequest&) {
        gate.WaitFor(std::chrono::seconds(3));
        return RawHttpServer::Response("HTTP/1.1 200 OK", {"Set-Cookie: late=1"}, "late");
    });
    testsupport::GateOpener opener{gate};

    // The stale seeds show which outputs the time-out clears and which it rebuilds.
    Text cookies = "mine=1", cookiesOut = "stale", headersOut = "stale";
    int status = -1;
    EXPECT_TRUE(HttpRequestViaWinHttp(server.Url("/slow"), {.cookies = &cookies,
                                                            .cookiesOut = &cookiesOut,
                                                            .headersOut = &headersOut,
                                                            .statusOut = &status,
                                                            .timeoutSeconds = 1})
                    .empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headersOut, "");
    EXPECT_EQ(cookiesOut, "mine=1") << "the merge of the given cookies with nothing";

    // -1 keeps the object's own time-outs.
    platform::WinHttpRequest object;
    // These time-outs are set on the caller's object; with timeoutSeconds -1 they alone must end
    // the wait, again leaving status 0.
    object.SetTimeouts(1000, 1000, 1000, 1000);
    status = -1;
    HttpRequestViaWinHttp(server.Url("/slow"),
                          {.statusOut = &status, .timeoutSeconds = -1, .requestObject = &object});
    EXPECT_EQ(status, 0);
}

TEST(HttpRequestViaWinHttp, FailuresAreSilent)
{
    // The certificate cannot be verified, so the request fails. The routine must still return no
    // bytes, status 0 and empty headers.
    testsupport::SelfSignedTlsServer secure;
    int status = -1;
    Text headersOut = "stale";
    EXPECT_TRUE(
        HttpRequestViaWinHttp(secure.Url("/"), {.headersOut = &headersOut, .statusOut = &status}).empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headersOut, "");
    // This waits until the server has handled the connection, so the rejection count is read only
    // after the handshake attempt.
    secure.WaitUntilHandled(1);
    EXPECT_GE(secure.CertificateRejections(), 1);

    status = -1;
    // A string that is not a URL fails the same silent way.
    EXPECT_TRUE(HttpRequestViaWinHttp("not a url", {.statusOut = &status}).empty());
    EXPECT_EQ(status, 0);
}

TEST(HttpRequestViaWinHttp, CallersObjectServesTwoCalls)
{
    // Echoing the request line as the body lets each call's method and path be checked from the
    // returned bytes.
    RawHttpServer server([](const RawRequest& req) {
        return RawHttpServer::Response("HTTP/1.1 200 OK", {}, req.requestLine);
    });
    platform::WinHttpRequest object;
    Text first = "X-First: 1";
    EXPECT_EQ(
        AsString(HttpRequestViaWinHttp(server.Url("/1"), {.headers = &first, .requestObject = &object})),
        "GET /1 HTTP/1.1");
    // The same object, reused for a POST, answers with the second request line.
    EXPECT_EQ(AsString(HttpRequestViaWinHttp(server.Url("/2"), {.method = 1, .requestObject = &object})),
              "POST /2 HTTP/1.1");
    // The object keeps the last response after the call.
    EXPECT_EQ(object.Status(), 200);
    // Headers given to the first call do not carry over to the second call on the same object.
    EXPECT_TRUE(server.Requests().at(1).LinesNamed("X-First").empty());
}
