/*
 * Tests HttpRequestViaInet against local servers: a raw server that records each request line,
 * caller header lines and body and gives a fixed answer, an httplib server for redirects and
 * proxying, and a self-signed TLS server that counts handshakes and certificate rejections. Each
 * test passes an options struct whose pointer fields are both inputs and outputs, then checks what
 * reached the wire and what was written back through those pointers. The fixture empties the
 * process-wide cookie store around every test, so only a response within the same test can feed
 * the store's Cookie line.
 */
#include "util/HttpRequestViaInet.h"

#include "platform/HttpTransfer.h"
#include "runtime/TextOps.h"
#include "support/HttpTestHelpers.h"
#include "support/LocalHttpServer.h"
#include "support/RawHttpServer.h"
#include "support/SelfSignedTlsServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace util;
using namespace testsupport;

namespace {

// The session's cookie store lives as long as the process; every test starts and ends with it empty.
class HttpInet : public ::testing::Test
{
  protected:
    // Clearing on both sides keeps a test that stops midway from leaving cookies for the next one.
    void SetUp() override { platform::ClearCookieStoreForTesting(); }
    void TearDown() override { platform::ClearCookieStoreForTesting(); }
};

// Splits a Cookie value at "; " and sorts the items, so the check ignores the store's order: "b=2;
// a=1" gives {"a=1", "b=2"}.
std::vector<std::string> SortedItems(const std::string& cookieLine)
{
    auto items = runtime::SplitText(cookieLine, "; ");
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

TEST_F(HttpInet, UrlAloneSendsTheDefaultsAndKeepsTheWholeHeaderBlock)
{
    std::string longBody;
    // Digits cycling 0 to 9 over 2600 bytes make a cut or reordered body show up in the
    // comparison.
    for (int i = 0; i < 2600; ++i) {
        longBody += static_cast<char>('0' + i % 10);
    }
    // A header block far beyond 5000 bytes whose cookie comes last.
    RawHttpServer server(
        Answer({"X-Padding: " + std::string(7000, 'p'), "Set-Cookie: late=1; path=/"}, longBody));
    const std::string url = server.Url("/t?k=v");
    Text headers, headersOut, cookiesOut;
    // Only output pointers are given, so the function fills in its default header lines and writes
    // them back through headers.
    const ByteBuffer body =
        HttpRequestViaInet(url, {.cookiesOut = &cookiesOut, .headers = &headers, .headersOut = &headersOut});

    EXPECT_EQ(AsString(body), longBody);
    // The completed lines are joined by CRLF with no trailing CRLF, and the agent line is not
    // among them.
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn");
    const auto sent = server.Requests().at(0);
    EXPECT_EQ(sent.requestLine, "GET /t?k=v HTTP/1.1");
    EXPECT_EQ(CallerLines(sent), (std::vector<std::string>{kDefaultAgentLine, "Accept: */*",
                                                           "Referer: " + url, "Accept-Language: zh-cn"}));
    // rfind at position 0 checks a prefix: the raw block starts with the status line and keeps the
    // 7000-byte padding before the late cookie.
    EXPECT_EQ(headersOut.rfind("HTTP/1.1 200 OK\r\nX-Padding: ", 0), 0u);
    EXPECT_NE(headersOut.find("\r\nSet-Cookie: late=1; path=/\r\n"), std::string::npos);
    // Only the name=value part reaches cookiesOut; the path attribute is dropped.
    EXPECT_EQ(cookiesOut, "late=1");
}

TEST_F(HttpInet, HeaderTextAgentAndCookieLine)
{
    RawHttpServer server(Answer({}));
    const std::string url = server.Url("/h");
    const std::string ref = "Referer: " + url;
    const std::string form = "Content-Type: application/x-www-form-urlencoded";
    struct Case
    {
        // As the cases show, 1 sends POST while 0, 8 and -1 all send GET.
        int method;
        std::string headers;
        std::optional<std::string> cookies;
        std::string requestLine;
        std::vector<std::string> completed;
        std::vector<std::string> wire; // empty: agent line, then the completed lines
    };
    const Case cases[] = {
        {8, "", std::nullopt, "GET /h HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn"}, {}},
        {-1, "", std::nullopt, "GET /h HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn"}, {}},
        {1, "", std::nullopt, "POST /h HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn", form}, {}},
        {1,
         "Content-Type: text/xml",
         std::nullopt,
         "POST /h HTTP/1.1",
         {"Content-Type: text/xml", "Accept: */*", ref, "Accept-Language: zh-cn"},
         {}},
        {1,
         "content-type: text/xml",
         std::nullopt,
         "POST /h HTTP/1.1",
         {"content-type: text/xml", "Accept: */*", ref, "Accept-Language: zh-cn", form},
         {}},
        {0,
         "accept: text/html",
         std::nullopt,
         "GET /h HTTP/1.1",
         {"accept: text/html", "Accept: */*", ref, "Accept-Language: zh-cn"},
         {}},
        {0,
         "X-Accept: 1",
         std::nullopt,
         "GET /h HTTP/1.1",
         {"X-Accept: 1", ref, "Accept-Language: zh-cn"},
         {}},
        {0,
         "User-Agent:  Mine/1 ",
         std::nullopt,
         "GET /h HTTP/1.1",
         {"User-Agent:  Mine/1 ", "Accept: */*", ref, "Accept-Language: zh-cn"},
         {"User-Agent: Mine/1", "Accept: */*", ref, "Accept-Language: zh-cn"}},
        {0,
         "user-agent: Mine/2",
         std::nullopt,
         "GET /h HTTP/1.1",
         {"user-agent: Mine/2", "Accept: */*", ref, "Accept-Language: zh-cn"},
         {"user-agent: Mine/2", "Accept: */*", ref, "Accept-Language: zh-cn"}},
        {0,
         "",
         "a=1; b=2",
         "GET /h HTTP/1.1",
         {"Accept: */*", ref, "Accept-Language: zh-cn", "Cookie: a=1; b=2"},
         {}},
        {0,
         "",
         "Cookie: a=1",
         "GET /h HTTP/1.1",
         {"Accept: */*", ref, "Accept-Language: zh-cn", "Cookie: a=1"},
         {}},
        {0, "", "", "GET /h HTTP/1.1", {"Accept: */*", ref, "Accept-Language: zh-cn"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", headers \"" + c.headers + "\"");
        Text headers = c.headers;
        Text cookies = c.cookies.value_or("");
        HttpRequestViaInet(
            url, {.method = c.method, .cookies = c.cookies ? &cookies : nullptr, .headers = &headers});
        EXPECT_EQ(runtime::SplitText(headers, "\r\n"), c.completed);
        // The server keeps every request across the cases, so back() is the one just sent.
        const auto sent = server.Requests().back();
        EXPECT_EQ(sent.requestLine, c.requestLine);
        std::vector<std::string> wire = c.wire;
        if (wire.empty()) {
            wire.push_back(kDefaultAgentLine);
            wire.insert(wire.end(), c.completed.begin(), c.completed.end());
        }
        EXPECT_EQ(CallerLines(sent), wire);
    }
}

TEST_F(HttpInet, BodyByMethod)
{
    RawHttpServer server(Answer({}));
    const std::string url = server.Url("/b");
    struct Case
    {
        int method;
        std::string body;
        std::string bytes;
        std::string sent;
        std::string bytesAfter;
    };
    // GET sends no body and leaves bytes alone; POST sends bodyBytes when it is non-empty, else
    // the body text, and copies that text into bytes; method 3 sends nothing.
    const Case cases[] = {
        {0, "text", "bytes", "", "bytes"},      {1, "text", "", "text", "text"},
        {1, "text", "bytes", "bytes", "bytes"}, {3, "", "", "", ""},
        {5, "gone", "", "gone", "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + c.body + "/" + c.bytes);
        ByteBuffer bytes = AsBytes(c.bytes);
        HttpRequestViaInet(url, {.method = c.method, .body = c.body, .bodyBytes = &bytes});
        EXPECT_EQ(server.Requests().back().body, c.sent);
        EXPECT_EQ(AsString(bytes), c.bytesAfter);
    }
    // Without a bodyBytes pointer the body text is sent as it is.
    HttpRequestViaInet(url, {.method = 1, .body = "no variable"});
    EXPECT_EQ(server.Requests().back().body, "no variable");
}

TEST_F(HttpInet, ReceivedCookiesAndTheCookieStore)
{
    RawHttpServer server(Answer({"Set-Cookie: a=1; path=/", "set-cookie: x=1", "Set-Cookie:y=1",
                                 "Set-Cookie: b=2", "Set-Cookie: old=deleted"}));
    const std::string url = server.Url("/c");

    Text cookiesOut;
    HttpRequestViaInet(url, {.cookiesOut = &cookiesOut});
    // Only lines starting exactly "Set-Cookie: " reach cookiesOut, so "set-cookie: x=1" and
    // "Set-Cookie:y=1" are left out here, while the store below takes all five.
    EXPECT_EQ(cookiesOut, "a=1; b=2; old=deleted");

    // Without given cookies the session's store sends what the last response set; the store reads
    // header names in any letter case, as HTTP has them.
    HttpRequestViaInet(url);
    const auto stored = server.Requests().back().LinesNamed("Cookie");
    ASSERT_EQ(stored.size(), 1u);
    // substr(8) drops the "Cookie: " prefix.
    EXPECT_EQ(SortedItems(stored[0].substr(8)),
              (std::vector<std::string>{"a=1", "b=2", "old=deleted", "x=1", "y=1"}));

    // Given cookies, even empty, keep the store out and are merged.
    Text cookies;
    // Given empty cookies are merged with the received ones, and "old=deleted" drops out; the
    // result goes to both cookiesOut and cookies.
    HttpRequestViaInet(url, {.cookies = &cookies, .cookiesOut = &cookiesOut});
    EXPECT_TRUE(server.Requests().back().LinesNamed("Cookie").empty());
    EXPECT_EQ(cookiesOut, "a=1; b=2");
    EXPECT_EQ(cookies, "a=1; b=2");

    cookies = "old=5; c=3";
    // With merging off, the given cookies go out unchanged and cookiesOut gets the received list
    // as it came, deleted item included.
    HttpRequestViaInet(url, {.cookies = &cookies, .cookiesOut = &cookiesOut, .mergeCookies = false});
    EXPECT_EQ(server.Requests().back().LinesNamed("Cookie"),
              (std::vector<std::string>{"Cookie: old=5; c=3"}));
    EXPECT_EQ(cookiesOut, "a=1; b=2; old=deleted");
    EXPECT_EQ(cookies, "old=5; c=3");
}

TEST_F(HttpInet, Redirects)
{
    testsupport::SelfSignedTlsServer secure;
    testsupport::LocalHttpServer server;
    server.On("/from", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to", 302); });
    server.Respond("/to", 200, "arrived");
    const std::string secureUrl = secure.Url("/");
    server.On("/up", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(secureUrl, 302);
        res.set_content("moved", "text/plain");
    });

    // Redirects are followed unless noRedirect is set; with it the 302 stays in headersOut.
    EXPECT_EQ(AsString(HttpRequestViaInet(server.Url("/from"))), "arrived");
    Text headersOut;
    HttpRequestViaInet(server.Url("/from"), {.headersOut = &headersOut, .noRedirect = true});
    EXPECT_EQ(headersOut.rfind("HTTP/1.1 302", 0), 0u);
    // http to https is followed, and the certificate is checked there as on any https request.
    EXPECT_TRUE(HttpRequestViaInet(server.Url("/up")).empty());
    // Waits until the server has recorded the handshake before its counters are read.
    secure.WaitUntilHandled(1);
    EXPECT_EQ(secure.Handshakes(), 1);
    EXPECT_EQ(secure.CertificateRejections(), 1);
    EXPECT_EQ(secure.RequestsAnswered(), 0);
    EXPECT_TRUE(HttpRequestViaInet(secureUrl).empty()) << "a certificate that does not verify";
    secure.WaitUntilHandled(2);
    EXPECT_EQ(secure.CertificateRejections(), 2);
}

TEST_F(HttpInet, ProxyForms)
{
    testsupport::LocalHttpServer proxy;
    proxy.SetFallback(
        [](const httplib::Request&, httplib::Response& res) { res.set_content("via", "text/plain"); });
    const std::string proxyText = "127.0.0.1:" + std::to_string(proxy.Port());

    EXPECT_EQ(AsString(HttpRequestViaInet("http://Example.invalid:81/P?q=1", {.proxy = proxyText})), "via");
    // The proxy gets the absolute form with the host lowercased and the port kept.
    EXPECT_EQ(proxy.LastRequest().target, "http://example.invalid:81/P?q=1");
    // No scheme, a host beginning with "https": port 443, but plain http.
    EXPECT_EQ(AsString(HttpRequestViaInet("httpsite.invalid/x", {.proxy = proxyText})), "via");
    // A host starting with "https" and no scheme picks port 443 yet is still sent as plain http.
    EXPECT_EQ(proxy.LastRequest().target, "http://httpsite.invalid:443/x");

    // An https URL takes the proxy text unchanged and tunnels through it.
    RawHttpServer tunnel(Answer({}, "", "HTTP/1.1 403 Forbidden"));
    EXPECT_TRUE(HttpRequestViaInet("https://example.invalid/s",
                                   {.proxy = "127.0.0.1:" + std::to_string(tunnel.Port())})
                    .empty());
    ASSERT_EQ(tunnel.Requests().size(), 1u);
    EXPECT_EQ(tunnel.Requests()[0].requestLine, "CONNECT example.invalid:443 HTTP/1.1");
}

TEST_F(HttpInet, NothingIsWrittenWhenNoConnectionCanBeMade)
{
    // Every output starts with a known value; a URL with no host makes no connection, so none of
    // them may change, and bytes stays empty even though a POST with body text would otherwise
    // fill it.
    Text headers = "X: 1", headersOut = "kept", cookiesOut = "kept", cookies = "c=1";
    ByteBuffer bytes;
    EXPECT_TRUE(HttpRequestViaInet("http:///nohost", {.method = 1,
                                                      .body = "b",
                                                      .cookies = &cookies,
                                                      .cookiesOut = &cookiesOut,
                                                      .headers = &headers,
                                                      .headersOut = &headersOut,
                                                      .bodyBytes = &bytes})
                    .empty());
    EXPECT_EQ(headers, "X: 1");
    EXPECT_EQ(headersOut, "kept");
    EXPECT_EQ(cookiesOut, "kept");
    EXPECT_EQ(cookies, "c=1");
    EXPECT_TRUE(bytes.empty());
}
