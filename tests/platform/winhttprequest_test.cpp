/*
 * Exercises WinHttpRequest against local servers: Open takes a method and an absolute URL,
 * SetRequestHeader, SetOption, SetProxy and SetTimeouts shape the request, and Send runs it to the
 * final response or a failure. Results are read from Status, ResponseBody and
 * GetAllResponseHeaders, which stay at 0 and empty when Send fails. One object is reused for
 * several requests, and each Open drops the headers set for the request before it.
 */
#include "platform/WinHttpRequest.h"

#include "support/Gate.h"
#include "support/LocalHttpServer.h"
#include "support/RawHttpServer.h"
#include "support/SelfSignedTlsServer.h"

#include <gtest/gtest.h>

using platform::WinHttpRequest;
using testsupport::LocalHttpServer;
using testsupport::RawHttpServer;
using testsupport::RawRequest;

namespace {

// Copies the bytes into a string for readable comparisons.
std::string AsString(const runtime::ByteBuffer& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A 200 response from the raw server with the given body.
std::string Ok(const std::string& body = "ok")
{
    return RawHttpServer::Response("HTTP/1.1 200 OK", {}, body);
}

} // namespace

TEST(WinHttpRequest, SendsHeaderLinesInOrderAndReadsTheResponse)
{
    RawHttpServer server([](const RawRequest&) {
        return RawHttpServer::Response("HTTP/1.1 201 Created", {"X-One: 1", "Set-Cookie: a=1; path=/"},
                                       "hello");
    });
    WinHttpRequest request;
    ASSERT_TRUE(request.Open("GET", server.Url("/path?q=1")));
    EXPECT_TRUE(request.SetRequestHeader("Zeta", "last-alphabetically"));
    EXPECT_TRUE(request.SetRequestHeader("Accept", "*/*"));
    EXPECT_TRUE(request.SetRequestHeader("Cookie", ""));
    EXPECT_TRUE(request.SetRequestHeader("User-Agent", "Agent/1"));
    // Names compare without case, so "zeta" replaces the value of "Zeta" in its first place in the
    // order.
    EXPECT_TRUE(request.SetRequestHeader("zeta", "replaced")); // same name, other case: replaced in place
    ASSERT_TRUE(request.Send());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /path?q=1 HTTP/1.1");
    // An empty value still goes out, as "Cookie:" with nothing after the colon.
    std::vector<std::string> expected = {"Zeta: replaced", "Accept: */*", "Cookie:", "User-Agent: Agent/1"};
    std::vector<std::string> sent;
    for (const auto& line : requests[0].headerLines) {
        // Host was not set by the test, so it is left out of the comparison.
        if (line.rfind("Host:", 0) != 0) {
            sent.push_back(line);
        }
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(AsString(request.ResponseBody()), "hello");
    EXPECT_EQ(request.Status(), 201);
    EXPECT_EQ(request.GetAllResponseHeaders(),
              "X-One: 1\r\nSet-Cookie: a=1; path=/\r\nContent-Length: 5\r\nConnection: close\r\n");
}

TEST(WinHttpRequest, RefusesWhatItCannotSendSafely)
{
    WinHttpRequest request;
    EXPECT_FALSE(request.Send()) << "nothing opened";
    EXPECT_FALSE(request.Open("GET", "http://127.0.0.1/", true)) << "asynchronous";
    EXPECT_FALSE(request.Open("GET", "ftp://127.0.0.1/"));
    EXPECT_FALSE(request.Open("GET", "/relative"));
    EXPECT_FALSE(request.Open("G ET", "http://127.0.0.1/"));
    ASSERT_TRUE(request.Open("GET", "http://127.0.0.1/"));
    // A value holding CR LF and a name holding a space are refused, so neither can add a line of
    // its own.
    EXPECT_FALSE(request.SetRequestHeader("X-Bad", "a\r\nInjected: 1"));
    EXPECT_FALSE(request.SetRequestHeader("X Bad", "a"));
    EXPECT_FALSE(request.SetRequestHeader("", ""));
    EXPECT_FALSE(request.SetOption(99, 1));
    EXPECT_FALSE(request.SetProxy(2, ""));
}

TEST(WinHttpRequest, SendsBytesAndTextBodies)
{
    LocalHttpServer server;
    server.On("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "application/octet-stream");
    });
    WinHttpRequest request;

    // A zero byte and a 0xFF byte, so the body must pass through as raw bytes.
    const runtime::ByteBuffer bytes = {'a', 0, 0xFF, 'b'};
    ASSERT_TRUE(request.Open("POST", server.Url("/echo")));
    ASSERT_TRUE(request.Send(bytes));
    EXPECT_EQ(request.ResponseBody(), bytes);
    EXPECT_FALSE(server.LastRequest().HasHeader("Content-Type")) << "no type of the transport's own";

    ASSERT_TRUE(request.Open("PUT", server.Url("/echo")));
    // The echo differs from what was given, six bytes for four, so a Text body is converted before
    // it is sent.
    ASSERT_TRUE(request.Send(runtime::Text("\xC4\xE3\xBA\xC3"))); // "你好" in code page 936
    EXPECT_EQ(AsString(request.ResponseBody()), "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(server.LastRequest().method, "PUT");

    ASSERT_TRUE(request.Open("POST", server.Url("/echo")));
    ASSERT_TRUE(request.Send(runtime::Text()));
    // An empty Text still sends an explicit Content-Length of 0.
    EXPECT_EQ(server.LastRequest().Header("Content-Length"), "0");
}

TEST(WinHttpRequest, FollowsRedirectsUnlessTheOptionTurnsThemOff)
{
    LocalHttpServer server;
    server.On("/from", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to", 302); });
    server.Respond("/to", 200, "arrived");

    WinHttpRequest request;
    ASSERT_TRUE(request.Open("GET", server.Url("/from")));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(AsString(request.ResponseBody()), "arrived");
    EXPECT_EQ(request.GetAllResponseHeaders().find("Location"), std::string::npos)
        << "only the headers of the last response";

    ASSERT_TRUE(request.Open("GET", server.Url("/from")));
    // Setting kOptionEnableRedirects to 0 makes the 302 itself the result.
    ASSERT_TRUE(request.SetOption(WinHttpRequest::kOptionEnableRedirects, 0));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(request.Status(), 302);
    EXPECT_NE(request.GetAllResponseHeaders().find("Location: /to"), std::string::npos);
    // Three requests in all: /from and /to for the followed redirect, then /from alone with
    // redirects off.
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST(WinHttpRequest, RedirectToAnotherServerDropsHandSetCookie)
{
    LocalHttpServer target;
    target.Respond("/to", 200, "arrived");
    LocalHttpServer origin;
    const std::string location = target.Url("/to");
    // The redirect points at a different server, another port on the same host.
    origin.On("/from",
              [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(location, 302); });

    WinHttpRequest request;
    ASSERT_TRUE(request.Open("GET", origin.Url("/from")));
    ASSERT_TRUE(request.SetRequestHeader("Cookie", "session=secret"));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(AsString(request.ResponseBody()), "arrived");
    EXPECT_EQ(origin.LastRequest().Header("Cookie"), "session=secret");
    EXPECT_FALSE(target.LastRequest().HasHeader("Cookie"));
}

TEST(WinHttpRequest, ProxyGetsAbsoluteTargetAndTheAuthorisationMeantForIt)
{
    LocalHttpServer proxy;
    proxy.SetFallback(
        [](const httplib::Request&, httplib::Response& res) { res.set_content("via", "text/plain"); });

    WinHttpRequest request;
    // Every request of this object now goes through the proxy at that host and port.
    ASSERT_TRUE(request.SetProxy(WinHttpRequest::kProxyNamed, "127.0.0.1:" + std::to_string(proxy.Port())));
    // Set before Open: kept for the request that Open starts.
    ASSERT_TRUE(request.SetRequestHeader("Proxy-Authorization", "Basic dTpw"));
    ASSERT_TRUE(request.Open("GET", "http://example.invalid/page?x=1"));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(AsString(request.ResponseBody()), "via");
    // The proxy sees the absolute URL as the request target, query included.
    EXPECT_EQ(proxy.LastRequest().target, "http://example.invalid/page?x=1");
    EXPECT_EQ(proxy.LastRequest().Header("Proxy-Authorization"), "Basic dTpw");

    // The next request on the object carries no authorisation unless it is set again.
    ASSERT_TRUE(request.Open("GET", "http://example.invalid/again"));
    ASSERT_TRUE(request.Send());
    EXPECT_FALSE(proxy.LastRequest().HasHeader("Proxy-Authorization"));
}

TEST(WinHttpRequest, ReceiveTimeoutEndsARequestTheServerDoesNotAnswer)
{
    testsupport::Gate gate;
    RawHttpServer server([gate](const RawRequest&) {
        // The handler blocks on the gate, so no response comes while the client waits.
        gate.Wait();
        return Ok();
    });
    // Declared after the server and before the request, so it is destroyed after the request and
    // before the server.
    testsupport::GateOpener opener{gate};
    WinHttpRequest request;
    ASSERT_TRUE(request.SetTimeouts(1000, 1000, 1000, 1000));
    ASSERT_TRUE(request.Open("GET", server.Url("/slow")));
    // On timeout Send fails and leaves status 0, no body and no headers.
    EXPECT_FALSE(request.Send());
    EXPECT_EQ(request.Status(), 0);
    EXPECT_TRUE(request.ResponseBody().empty());
    EXPECT_EQ(request.GetAllResponseHeaders(), "");
}

TEST(WinHttpRequest, SelfSignedCertificateFailsTheRequest)
{
    testsupport::SelfSignedTlsServer server;
    WinHttpRequest request;
    ASSERT_TRUE(request.Open("GET", server.Url("/")));
    // The certificate does not verify, so the handshake fails and no request is answered.
    EXPECT_FALSE(request.Send());
    EXPECT_EQ(request.Status(), 0);
    EXPECT_TRUE(request.ResponseBody().empty());
    EXPECT_EQ(server.RequestsAnswered(), 0);
    // Rejections are counted as the server handles the connection, so the test waits for one
    // before checking.
    server.WaitUntilHandled(1);
    EXPECT_GE(server.CertificateRejections(), 1);
}

TEST(WinHttpRequest, ReusedObjectKeepsNoHeadersOfTheLastRequest)
{
    // Each response echoes the request line it answered.
    RawHttpServer server([](const RawRequest& req) { return Ok(req.requestLine); });
    WinHttpRequest request;
    ASSERT_TRUE(request.Open("GET", server.Url("/one")));
    ASSERT_TRUE(request.SetRequestHeader("X-First", "1"));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(AsString(request.ResponseBody()), "GET /one HTTP/1.1");

    // A new Open with another method and path; X-First, set for the first request, must not go out
    // again.
    ASSERT_TRUE(request.Open("DELETE", server.Url("/two")));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(AsString(request.ResponseBody()), "DELETE /two HTTP/1.1");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].LinesNamed("X-First").size(), 0u);
}
