#pragma once

#include "runtime/Types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One blocking HTTP exchange on libcurl, shared by the request-object and internet-session stand-ins.
// Redirects are followed here, hop by hop, so that each stand-in can keep its own redirect rules.
namespace platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class RedirectPolicy {
    Never,         // the 3xx answer is the response
    NoDowngrade,   // follow, but never from https to http
    SameSchemeOnly // follow, but never between http and https
};

struct HttpTransferRequest
{
    std::string method = "GET";
    std::string url;
    HeaderList
        headers; // sent in this order after the transport's own Host line; an empty value is sent empty
    std::optional<runtime::ByteBuffer> body; // none: no body (and no Content-Length except for POST and PUT)
    std::string proxy;       // a proxy list as the stand-ins take it; "" for a direct connection
    HeaderList proxyHeaders; // go to the proxy only, never to the server
    std::string userAgent;   // used when `headers` has no User-Agent line
    bool http10 = false;
    long connectTimeoutMs = 0; // name resolution and connection; 0: the transport's default
    long sendTimeoutMs = 0;    // longest pause while the request goes out; 0: none
    long receiveTimeoutMs = 0; // longest pause while waiting for or reading the response; 0: none
    RedirectPolicy redirects = RedirectPolicy::NoDowngrade;
    bool useCookieStore = false; // the process-wide store of received cookies
};

struct HttpTransferResult
{
    bool received = false; // a response (of the last hop) arrived whole
    int status = 0;
    std::string statusLine;               // e.g. "HTTP/1.1 200 OK"
    std::vector<std::string> headerLines; // the response's header lines without the status line
    runtime::ByteBuffer body;
};

HttpTransferResult PerformHttpTransfer(const HttpTransferRequest& request);

// The proxy server of a proxy list for a URL: entries are separated by spaces or ";", each either
// "scheme=server" (for that scheme only) or a bare server (for every scheme). "" when none applies.
std::string ProxyForUrl(const std::string& proxyList, const std::string& url);

// Header names compare without regard to ASCII letter case.
bool SameHeaderName(const std::string& a, const std::string& b);

// Shutdown: while set, transfers in progress end at once and new ones fail at once, so nobody waits for a
// slow server on the way out.
void SetHttpTransfersAborted(bool aborted);

// Forgets every cookie of the process-wide store. For tests.
void ClearCookieStoreForTesting();

} // namespace platform
