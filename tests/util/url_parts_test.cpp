/*
 * Tests UrlHost, UrlPort and UrlPath on ordinary and malformed URLs. It covers host lowercasing,
 * default ports, keeping the port in the host, and the domain and suffix trimming modes.
 */
#include "util/UrlParts.h"

#include <gtest/gtest.h>

using namespace util;

TEST(UrlParts, HostPortAndPathOfCommonUrls)
{
    struct Case {
        Text url;
        Text host;
        int port;
        Text path;
    };
    const Case cases[] = {
        {"http://Example.COM/Path/To?Q=A#F", "example.com", 80, "/Path/To?Q=A#F"},
        {"https://example.com", "example.com", 443, "/"},
        {"HTTPS://Example.com:8443/x", "example.com", 8443, "/x"},
        {"example.com/a", "example.com", 80, "/a"},              // no scheme: http
        {"https-mirror.org/a", "https-mirror.org", 443, "/a"},   // begins with the letters https
        {"ftp://files.example.com/x", "ftp", 0, "//files.example.com/x"}, // another scheme names the host
        {"http://host:abc/x", "host", 0, "/x"},                  // port without digits
        {"http://host?q=1", "host?q=1", 80, "/"},                // query without "/" stays in the host
        {"http://user:pw@host/x", "user", 0, "/x"},              // user information is not recognised
        {"http://127.0.0.1:8080", "127.0.0.1", 8080, "/"},
        {"", "", 80, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
    }
    EXPECT_EQ(UrlHost("http://Host:8080/x", false, true), "host:8080");
    // A port too large for int is clamped to 2147483647.
    EXPECT_EQ(UrlPort("http://host:99999999999/"), 2147483647);
}

TEST(UrlHost, DomainOnlyAndSuffixMode)
{
    struct Case {
        Text url;
        bool domainOnly;
        std::optional<int> suffixDots;
        Text expected;
    };
    // domainOnly keeps the last two labels. With suffixDots n it keeps n + 1 labels, or n + 2
    // without domainOnly, and a shorter host stays whole. So a.b.c.d.e with 2 gives c.d.e, or
    // b.c.d.e.
    const Case cases[] = {
        {"http://a.b.example.com/x", true, std::nullopt, "example.com"},
        {"http://localhost/x", true, std::nullopt, "localhost"},
        {"http://a.b.example.com:81/", true, std::nullopt, "example.com"},
        {"http://a.b.example.com/x", false, std::nullopt, "a.b.example.com"},
        {"http://a.b.c.d/x", true, 1, "c.d"},
        {"http://a.b.c.d/x", false, 1, "b.c.d"},
        {"https://a.b.c.d.e/x", true, 2, "c.d.e"},
        {"a.b.c.d.e", false, 2, "b.c.d.e"},
        {"a.b.c", true, 2, "a.b.c"},
        {"a.b.c", false, 2, "a.b.c"},
        {"a.b.c.", true, 0, "c."},  // the dot in the last byte is not counted
        {"a.b.c.", false, 0, "b.c."},
        {"a.b.c", true, -3, "c"},   // a negative count is 0
        {"http://A.B.c:90/p", false, 0, "b.c"},
        {"", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url, c.domainOnly, false, c.suffixDots), c.expected);
    }
    EXPECT_EQ(UrlHost("http://A.B.c:90/p", false, true, 0), "b.c:90");
}

TEST(UrlParts, LongAndOddInputNeverCrashes)
{
    const Text longHost = "http://" + Text(2 * 1024 * 1024, 'a') + ".com/p";
    // With domainOnly, the host of two million a's plus .com has only two labels, so it is kept
    // whole.
    EXPECT_EQ(UrlHost(longHost, true).size(), 2u * 1024u * 1024u + 4u);
    EXPECT_EQ(UrlPath(longHost), "/p");
    // The explicit length keeps the NUL, so all 12 bytes reach the parser. The port stays at the
    // http default.
    const Text odd("http://\xD6\xD0\0x/\xFF", 12);
    EXPECT_EQ(UrlPort(odd), 80);
    EXPECT_FALSE(UrlPath(odd).empty());
}
