/*
 * Drives the InternetOpen, InternetConnect, HttpOpenRequest, HttpSendRequest and InternetReadFile
 * calls against local servers and checks both what reaches the wire and what the calls report
 * back. A request needs three handles, each opened from the one before, and a send before its
 * headers or body can be read; the Handles helper opens them in that order. The raw server records
 * request lines and header lines exactly as sent, the library-based server parses them, and the
 * self-signed TLS server counts handshakes and certificate rejections. The process-wide cookie
 * store is cleared around the cookie test so its cookie reaches no other test.
 */
#include "platform/InternetSession.h"

#include "platform/HttpTransfer.h"
#include "support/LocalHttpServer.h"
#include "support/RawHttpServer.h"
#include "support/SelfSignedTlsServer.h"

#include <gtest/gtest.h>

using namespace platform;
using testsupport::LocalHttpServer;
using testsupport::RawHttpServer;
using testsupport::RawRequest;

namespace {

// The three handles of one request, closed in reverse order.
struct Handles
{
    InternetHandle internet = 0;
    InternetHandle connection = 0;
    InternetHandle request = 0;

    // An empty proxy string picks a direct open, and any other value opens through that proxy
    // list. A failed step leaves its handle 0, and the next call then gets 0 as its parent.
    Handles(int port, const std::string& path, std::uint32_t flags, const std::string& method = "GET",
            const std::string& proxy = {}, const std::string& agent = "Agent/1")
    {
        internet =
            InternetOpen(agent, proxy.empty() ? kInternetOpenTypeDirect : kInternetOpenTypeProxy, proxy);
        connection = InternetConnect(internet, "127.0.0.1", port);
        request = HttpOpenRequest(connection, method, path, "HTTP/1.1", flags);
    }
    ~Handles()
    {
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(internet);
    }

    // The whole body, read the way the program reads it.
    std::string ReadAll(std::vector<std::size_t>* pieces = nullptr) const
    {
        std::string body;
        std::uint8_t buffer[1024];
        std::size_t got = 0;
        // The loop ends when a read fails or reports 0 bytes, which marks the end of the body.
        while (InternetReadFile(request, buffer, sizeof buffer, got) && got > 0) {
            body.append(reinterpret_cast<char*>(buffer), got);
            // Records the size of each read, so a test can check how a body was split across
            // reads.
            if (pieces != nullptr) {
                pieces->push_back(got);
            }
        }
        return body;
    }
};

// Flags for the requests that send; each test ORs in the flag under test.
constexpr std::uint32_t kPlain = kInternetFlagReload | kInternetFlagNeedFile;

} // namespace

TEST(InternetSession, SendsTheHeaderBlockAndReadsALongBodyInPieces)
{
    // 3000 characters cycling through a to z, so a dropped or repeated piece would change the
    // text.
    std::string longBody;
    for (int i = 0; i < 3000; ++i) {
        longBody += static_cast<char>('a' + i % 26);
    }
    RawHttpServer server([&](const RawRequest&) {
        // The 6000-character header line is checked whole in the raw header block further down.
        return RawHttpServer::Response("HTTP/1.1 200 OK", {"X-Long: " + std::string(6000, 'x')}, longBody);
    });
    Handles h(server.Port(), "/p?q=%20", kPlain);
    ASSERT_NE(h.request, 0u);
    EXPECT_EQ(HttpQueryRawHeaders(h.request), "") << "nothing before the send";
    // The line with no colon is not a header; the check that Referer directly follows Accept shows
    // it is not sent between them.
    ASSERT_TRUE(HttpSendRequest(h.request, "Accept: */*\r\nno colon here\r\nReferer: http://x/\r\n\r\n"));

    std::vector<std::size_t> pieces;
    EXPECT_EQ(h.ReadAll(&pieces), longBody);
    // With a 1024-byte buffer, 3000 body bytes arrive as 1024 + 1024 + 952.
    EXPECT_EQ(pieces, (std::vector<std::size_t>{1024, 1024, 952}));

    const auto sent = server.Requests().at(0);
    EXPECT_EQ(sent.requestLine, "GET /p?q=%20 HTTP/1.1");
    // The agent given to InternetOpen becomes exactly one User-Agent line.
    EXPECT_EQ(sent.LinesNamed("User-Agent"), std::vector<std::string>{"User-Agent: Agent/1"});
    const auto accept = std::find(sent.headerLines.begin(), sent.headerLines.end(), "Accept: */*");
    ASSERT_NE(accept, sent.headerLines.end());
    EXPECT_EQ(*(accept + 1), "Referer: http://x/");

    const std::string raw = HttpQueryRawHeaders(h.request);
    // rfind at position 0 tests only for a prefix: the block starts with the status line and then
    // the long header, unchanged.
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\nX-Long: " + std::string(6000, 'x') + "\r\n", 0), 0u);
    // The block ends with the blank line that closes the headers.
    EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");
}

TEST(InternetSession, SendsDataAsTheBody)
{
    LocalHttpServer server;
    server.On("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + ":" + req.body, "text/plain");
    });
    Handles post(server.Port(), "/echo", kPlain, "POST");
    // The data holds a zero byte, so the echo is compared as 8 bytes, five for "POST:" and three
    // for the body, not as a C string.
    ASSERT_TRUE(HttpSendRequest(post.request, "Content-Type: text/plain", {'a', 0, 'b'}));
    EXPECT_EQ(post.ReadAll(), std::string("POST:a\0b", 8));

    Handles get(server.Port(), "echo", kPlain); // path without its leading "/"
    // With empty data no body goes out and no Content-Length line either; the echo is just the
    // method and a colon.
    ASSERT_TRUE(HttpSendRequest(get.request, "", {}));
    EXPECT_EQ(get.ReadAll(), "GET:");
    EXPECT_FALSE(server.LastRequest().HasHeader("Content-Length"));
}

TEST(InternetSession, RedirectFlags)
{
    testsupport::SelfSignedTlsServer secure;
    LocalHttpServer server;
    // /plain redirects within the same server, while /secure redirects from http to the https
    // server.
    server.On("/plain",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to", 302); });
    server.Respond("/to", 200, "arrived");
    const std::string secureUrl = secure.Url("/");
    server.On("/secure",
              [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(secureUrl, 302); });

    {
        // The https flag has no effect on an http-to-http redirect, which is still followed to
        // /to.
        Handles h(server.Port(), "/plain", kPlain | kInternetFlagIgnoreRedirectToHttps);
        ASSERT_TRUE(HttpSendRequest(h.request, ""));
        EXPECT_EQ(h.ReadAll(), "arrived");
    }
    {
        // With automatic redirects off, the 302 itself is the final response.
        Handles h(server.Port(), "/plain", kPlain | kInternetFlagNoAutoRedirect);
        ASSERT_TRUE(HttpSendRequest(h.request, ""));
        EXPECT_EQ(HttpQueryRawHeaders(h.request).rfind("HTTP/1.1 302", 0), 0u);
    }
    {
        // The 302 pointing to https is handed back as the response.
        Handles h(server.Port(), "/secure", kPlain);
        ASSERT_TRUE(HttpSendRequest(h.request, ""));
        EXPECT_EQ(HttpQueryRawHeaders(h.request).rfind("HTTP/1.1 302", 0), 0u);
        EXPECT_EQ(secure.Handshakes(), 0) << "without the flag, http to https is not followed";
    }
    {
        Handles h(server.Port(), "/secure", kPlain | kInternetFlagIgnoreRedirectToHttps);
        // A send that failed after following leaves nothing to read and no headers to query.
        EXPECT_FALSE(HttpSendRequest(h.request, "")) << "followed, and the certificate does not verify";
        EXPECT_EQ(h.ReadAll(), "");
        EXPECT_EQ(HttpQueryRawHeaders(h.request), "");
        // The TLS server's counters can lag the client's failure, so the test waits until one
        // connection has been handled.
        secure.WaitUntilHandled(1);
        EXPECT_EQ(secure.Handshakes(), 1) << "only this request reached the https server";
        EXPECT_EQ(secure.CertificateRejections(), 1);
        EXPECT_EQ(secure.RequestsAnswered(), 0);
    }
}

TEST(InternetSession, CookieStoreUnlessNoCookies)
{
    ClearCookieStoreForTesting();
    LocalHttpServer server;
    server.On("/set", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "stored=1; Path=/");
    });
    server.Respond("/look", 200, "");

    // Each call starts from an empty store, sets the cookie through /set with setFlags, then asks
    // /look with lookFlags and returns the Cookie header /look received.
    auto cookieAfter = [&](std::uint32_t setFlags, std::uint32_t lookFlags) {
        ClearCookieStoreForTesting();
        Handles set(server.Port(), "/set", kPlain | setFlags);
        HttpSendRequest(set.request, "");
        Handles look(server.Port(), "/look", kPlain | lookFlags);
        HttpSendRequest(look.request, "");
        return server.LastRequest().Header("Cookie");
    };
    // The cookie travels from one request to the next only through the shared store;
    // kInternetFlagNoCookies on either request breaks that chain.
    EXPECT_EQ(cookieAfter(0, 0), "stored=1");
    EXPECT_EQ(cookieAfter(kInternetFlagNoCookies, 0), "") << "not stored";
    EXPECT_EQ(cookieAfter(0, kInternetFlagNoCookies), "") << "not sent";
    // Leaves the store empty for the tests that follow.
    ClearCookieStoreForTesting();
}

TEST(InternetSession, ProxyListChoosesTheEntryOfTheScheme)
{
    LocalHttpServer proxy;
    proxy.SetFallback(
        [](const httplib::Request&, httplib::Response& res) { res.set_content("via", "text/plain"); });
    // A proxy list with only an http entry.
    const std::string entry = "http=127.0.0.1:" + std::to_string(proxy.Port());

    {
        InternetHandle internet = InternetOpen("A", kInternetOpenTypeProxy, entry);
        // example.invalid never resolves, so a response can only come from the proxy.
        InternetHandle connection = InternetConnect(internet, "example.invalid", 8080);
        InternetHandle request = HttpOpenRequest(connection, "GET", "/x?y=1", "HTTP/1.1", kPlain);
        ASSERT_TRUE(HttpSendRequest(request, ""));
        // Through a proxy the request line carries the absolute URL with host, port, path and
        // query.
        EXPECT_EQ(proxy.LastRequest().target, "http://example.invalid:8080/x?y=1");
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(internet);
    }
    {
        // An https request finds no entry for its scheme and goes direct.
        testsupport::SelfSignedTlsServer secure;
        Handles h(secure.Port(), "/", kPlain | kInternetFlagSecure, "GET", entry);
        EXPECT_FALSE(HttpSendRequest(h.request, ""));
        secure.WaitUntilHandled(1);
        EXPECT_EQ(secure.Handshakes(), 1);
        // Still 1, the request from the first block, so the https request never went to the proxy.
        EXPECT_EQ(proxy.RequestCount(), 1u);
    }
    // An entry named for the URL's scheme wins, and without one the entry with no scheme name is
    // used; the scheme match ignores case; an empty list gives no proxy.
    EXPECT_EQ(ProxyForUrl("http=a:1 https=b:2", "https://h/"), "b:2");
    EXPECT_EQ(ProxyForUrl("http=a:1;c:3", "https://h/"), "c:3");
    EXPECT_EQ(ProxyForUrl("c:3 http=a:1", "HTTP://h/"), "a:1");
    EXPECT_EQ(ProxyForUrl("", "http://h/"), "");
}

TEST(InternetSession, BadHandlesAndArgumentsFail)
{
    EXPECT_EQ(InternetOpen("A", 2), 0u);
    EXPECT_EQ(InternetOpen("A", kInternetOpenTypeProxy, "p:1", "local"), 0u);
    const InternetHandle internet = InternetOpen("A", kInternetOpenTypeDirect);
    ASSERT_NE(internet, 0u);
    // Connect refuses an empty host, a host that carries a path, a port above 65535, and a nonzero
    // fourth argument.
    EXPECT_EQ(InternetConnect(internet, "", 80), 0u);
    EXPECT_EQ(InternetConnect(internet, "host/path", 80), 0u);
    EXPECT_EQ(InternetConnect(internet, "host", 70000), 0u);
    EXPECT_EQ(InternetConnect(internet, "host", 80, 1), 0u);
    EXPECT_EQ(HttpOpenRequest(internet, "GET", "/", "HTTP/1.1", 0), 0u) << "not a connection handle";
    // The handle is made even for port 1, where nothing listens; these checks need only the
    // handle.
    const InternetHandle connection = InternetConnect(internet, "127.0.0.1", 1);
    ASSERT_NE(connection, 0u);
    // Method, path and version are checked when the request is opened: a space in the method or
    // path, or the version HTTP/2, gives 0.
    EXPECT_EQ(HttpOpenRequest(connection, "G T", "/", "HTTP/1.1", 0), 0u);
    EXPECT_EQ(HttpOpenRequest(connection, "GET", "/a b", "HTTP/1.1", 0), 0u);
    EXPECT_EQ(HttpOpenRequest(connection, "GET", "/", "HTTP/2", 0), 0u);
    EXPECT_FALSE(HttpSendRequest(connection, ""));
    // got starts at 5 so the check below shows that a failed read sets it to 0.
    std::size_t got = 5;
    std::uint8_t byte;
    EXPECT_FALSE(InternetReadFile(12345678, &byte, 1, got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(InternetCloseHandle(connection));
    // A handle closes once; closing the same value again fails.
    EXPECT_FALSE(InternetCloseHandle(connection));
    EXPECT_TRUE(InternetCloseHandle(internet));
}

TEST(InternetSession, AgentEndsAtALineBreak)
{
    RawHttpServer server([](const RawRequest&) { return RawHttpServer::Response("HTTP/1.1 200 OK", {}); });
    // The agent holds a CR LF followed by text shaped like a header line.
    Handles h(server.Port(), "/", kPlain, "GET", {}, "Agent/2\r\nInjected: 1");
    ASSERT_TRUE(HttpSendRequest(h.request, ""));
    const auto sent = server.Requests().at(0);
    // Only the part before the line break reaches the User-Agent line, and nothing after it
    // becomes a header.
    EXPECT_EQ(sent.LinesNamed("User-Agent"), std::vector<std::string>{"User-Agent: Agent/2"});
    EXPECT_TRUE(sent.LinesNamed("Injected").empty());
}
