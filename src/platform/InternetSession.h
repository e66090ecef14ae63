#pragma once

#include "runtime/Types.h"

#include <cstddef>
#include <cstdint>

// The internet session: internet, connection and request handles on libcurl. Handles are small
// numbers; 0 means none or failure. Every function may be called from any thread; one request handle
// must not be used by two threads at once.
namespace platform {

using InternetHandle = std::uint32_t;

constexpr int kInternetOpenTypePreconfig = 0; // no system settings here: same as direct
constexpr int kInternetOpenTypeDirect = 1;
constexpr int kInternetOpenTypeProxy = 3;
constexpr int kInternetServiceHttp = 3;

// Request flags.
constexpr std::uint32_t kInternetFlagReload = 0x80000000;       // always fetched from the server
constexpr std::uint32_t kInternetFlagNeedFile = 0x10;           // no effect: nothing is cached
constexpr std::uint32_t kInternetFlagNoCookies = 0x80000;       // the cookie store is neither read nor filled
constexpr std::uint32_t kInternetFlagNoAutoRedirect = 0x200000; // redirects are not followed
constexpr std::uint32_t kInternetFlagSecure = 0x800000;         // https
constexpr std::uint32_t kInternetFlagIgnoreRedirectToHttps = 0x4000; // an http request may follow to https

// Opens a session. `agent` is the User-Agent of its requests (cut at a line break). With the proxy
// access type, `proxy` is a list of "scheme=server" or bare server entries separated by spaces; the
// bypass list is not supported and must be empty. 0 for an unknown access type.
InternetHandle InternetOpen(const runtime::Text& agent, int accessType, const runtime::Text& proxy = {},
                            const runtime::Text& proxyBypass = {}, std::uint32_t flags = 0);

// A connection to `host` (no scheme, path or line break) at `port` (0: the scheme's default).
InternetHandle InternetConnect(InternetHandle internet, const runtime::Text& host, int port,
                               int service = kInternetServiceHttp);

// A request for `path` ("/" added in front when missing) with "HTTP/1.0" or "HTTP/1.1" (empty: 1.1).
InternetHandle HttpOpenRequest(InternetHandle connection, const runtime::Text& method,
                               const runtime::Text& path, const runtime::Text& version, std::uint32_t flags);

// Sends the request with header lines separated by CR LF (lines without a "Name:" are left out) and
// `data` as the body (none when empty), and receives the whole response. Redirects are followed unless
// the flags forbid it: from http to https only with kInternetFlagIgnoreRedirectToHttps, never from https
// to http. False when no complete response arrived; then nothing of it can be read or queried.
bool HttpSendRequest(InternetHandle request, const runtime::Text& headers,
                     const runtime::ByteBuffer& data = {});

// Copies up to `size` further body bytes into `buffer`; `bytesRead` is 0 at the end of the body.
bool InternetReadFile(InternetHandle request, std::uint8_t* buffer, std::size_t size, std::size_t& bytesRead);

// The status line and every header line of the response, each ended by CR LF, and the closing CR LF;
// the whole block, however long. "" before a response arrived.
runtime::Text HttpQueryRawHeaders(InternetHandle request);

bool InternetCloseHandle(InternetHandle handle);

} // namespace platform
