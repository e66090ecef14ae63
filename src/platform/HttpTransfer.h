#pragma once

#include "runtime/Types.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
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

// A transfer that did not complete (cut short of its announced length, a chunked body without its end, a
// time-out, the deadline, the cap, a cancellation, a connection error) gives the empty result: nothing of
// what did arrive is kept.
struct HttpTransferResult
{
    bool received = false; // a response (of the last hop) arrived whole
    int status = 0;
    std::string statusLine;               // e.g. "HTTP/1.1 200 OK"
    std::vector<std::string> headerLines; // the response's header lines without the status line
    runtime::ByteBuffer body;
};

HttpTransferResult PerformHttpTransfer(const HttpTransferRequest& request);

// Ends, from any thread, the transfers it is attached to (see HttpTransferLimits): one waiting or reading
// gives up at once, a new one fails before it connects. Shared by the canceller and the transfers.
class HttpCancellation
{
  public:
    void Cancel();
    bool Cancelled() const { return cancelled_; }
    // Lets new transfers run again.
    void Reset() { cancelled_ = false; }

  private:
    friend class TransferWaker;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<void*> wakers_; // transfers in progress (their curl multi handles)
};

// Bounds on the transfers of one thread; an empty field adds no bound.
struct HttpTransferLimits
{
    std::optional<std::chrono::steady_clock::time_point> deadline; // for the whole transfer, every hop
    std::size_t maxBodyBytes = 0; // a larger response body fails the transfer at this size; 0: no cap
    std::shared_ptr<HttpCancellation> cancellation;
};

namespace detail {
struct ActiveHttpLimits
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::size_t maxBodyBytes = 0;
    std::vector<std::shared_ptr<HttpCancellation>> cancellations;
};
} // namespace detail

// While it lives, every transfer started on this thread keeps within `limits` and within those of any
// enclosing scope: the earlier deadline, the smaller cap and every cancellation hold.
class ScopedHttpTransferLimits
{
  public:
    explicit ScopedHttpTransferLimits(const HttpTransferLimits& limits);
    ~ScopedHttpTransferLimits();
    ScopedHttpTransferLimits(const ScopedHttpTransferLimits&) = delete;
    ScopedHttpTransferLimits& operator=(const ScopedHttpTransferLimits&) = delete;

  private:
    detail::ActiveHttpLimits previous_;
};

// Whether a response of `fromUrl` may lead on to `toUrl` under the policy; only http and https are followed.
bool RedirectAllowed(RedirectPolicy policy, const std::string& fromUrl, const std::string& toUrl);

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
