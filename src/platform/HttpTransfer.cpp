/*
 * Performs HTTP and HTTPS requests with libcurl, following redirects itself one hop at a time.
 * Each hop drives a single easy handle through a multi handle, so SetHttpTransfersAborted can wake
 * a transfer that is waiting in curl_multi_poll. The header, body and progress callbacks fill a
 * Hop with the last response's status line, headers and body, and they enforce idle send and
 * receive limits. Redirects are followed according to the request's RedirectPolicy, up to
 * kMaxRedirects. The method and body are rewritten for 303, and for 301 and 302 after a POST.
 * Caller-set Cookie and Authorization headers are dropped when the origin changes. All transfers
 * can share one cookie store, and one process-wide abort flag governs them all.
 */
#include "platform/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Counts redirects followed, not requests; with 10, a transfer makes at most 11 requests.
constexpr int kMaxRedirects = 10;

using Clock = std::chrono::steady_clock;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasHeader(const HeaderList& headers, const std::string& name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameHeaderName(h.first, name); });
}

void RemoveHeaders(HeaderList& headers, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        std::erase_if(headers, [&](const auto& h) { return SameHeaderName(h.first, name); });
    }
}

// curl_global_init must run once per process before any handle is created. Both
// PerformHttpTransfer and ClearCookieStoreForTesting call this first.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The process-wide cookie store: one curl share guarded per data kind.
class CookieStore
{
  public:
    // A function-local static, so the share is created on first use and lives for the rest of the
    // process.
    static CookieStore& Instance()
    {
        static CookieStore store;
        return store;
    }
    CURLSH* Share() const { return share_; }

  private:
    CookieStore()
    {
        share_ = curl_share_init();
        // libcurl calls these around every access to shared data; USERDATA hands them this store
        // so they can reach its mutexes.
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        // Only cookies are shared, so transfers still keep their own DNS cache and connections.
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        // The lock data kind indexes the mutex array, giving each kind its own mutex.
        static_cast<CookieStore*>(self)->mutexes_[static_cast<std::size_t>(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<CookieStore*>(self)->mutexes_[static_cast<std::size_t>(data)].unlock();
    }

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

struct CurlSlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct CurlEasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Multi = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlUrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// `removed` names libcurl's own headers to leave out ("Name:" in libcurl's terms).
Slist MakeSlist(const HeaderList& headers, const std::vector<std::string>& removed = {})
{
    // Lines are built first and then appended. On an append failure the partial list is freed, and
    // a null list is returned.
    std::vector<std::string> lines;
    for (const auto& [name, value] : headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    for (const auto& name : removed) {
        // "Name:" with nothing after it tells libcurl to drop its own header of that name.
        lines.push_back(name + ":");
    }
    curl_slist* list = nullptr;
    for (const auto& line : lines) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = grown;
    }
    return Slist(list);
}

// Scheme, host and port of a URL in lower case, or "" when it does not parse.
std::string Origin(const std::string& url)
{
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* piece = nullptr;
        if (curl_url_get(handle.get(), part, &piece, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return {};
        }
        origin += Lower(piece) + "|";
        curl_free(piece);
    }
    return origin;
}

std::string Scheme(const std::string& url)
{
    auto colon = url.find("://");
    return colon == std::string::npos ? std::string("http") : Lower(url.substr(0, colon));
}

struct Hop
{
    HttpTransferResult result;
    CURL* easy = nullptr;
    long sendMs = 0;
    long receiveMs = 0;
    // Starting at -1 makes the first progress report always count as activity.
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    // Reset by OnProgress whenever byte counts change or the connection is still being set up. The
    // send and receive limits are measured from it.
    Clock::time_point lastActivity = Clock::now();
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // Clearing the headers and body here keeps only the final response when interim or proxy
    // responses come first.
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins (after a 1xx answer or a proxy's CONNECT answer): only the last one counts.
        hop->result.statusLine = line;
        hop->result.headerLines.clear();
        hop->result.body.clear();
    } else if (!line.empty()) {
        hop->result.headerLines.push_back(std::move(line));
    }
    // Returning anything but the full count would make libcurl fail the transfer.
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    hop->result.body.insert(hop->result.body.end(), data, data + size * count);
    return size * count;
}

// Idle time-outs per phase: libcurl calls this often while data flows and about once a second otherwise.
std::atomic<bool> transfersAborted{false};

int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    // A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    if (transfersAborted)
        return 1;
    auto* hop = static_cast<Hop*>(user);
    const auto now = Clock::now();
    if (downNow != hop->lastDown || upNow != hop->lastUp) {
        hop->lastDown = downNow;
        hop->lastUp = upNow;
        hop->lastActivity = now;
    }
    curl_off_t pretransfer = 0;
    // A pretransfer time of 0 means the request has not started yet, so the idle limits do not
    // run.
    curl_easy_getinfo(hop->easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer == 0) {
        hop->lastActivity = now; // still connecting: the connect time-out applies
        return 0;
    }
    // The send limit applies only while an upload size is known and unfinished; otherwise the
    // receive limit applies.
    const bool sending = upTotal > 0 && upNow < upTotal;
    const long limit = sending ? hop->sendMs : hop->receiveMs;
    // With receiveMs 5000, a download whose byte count stays unchanged for just over 5 seconds is
    // aborted. A limit of 0 disables the check.
    return limit > 0 && now - hop->lastActivity > std::chrono::milliseconds(limit) ? 1 : 0;
}

struct HopRequest
{
    std::string method;
    std::string url;
    HeaderList headers;
    std::optional<runtime::ByteBuffer> body;
};

// Transfers under way wait in curl_multi_poll. An abort wakes them so that they end at once: left to
// libcurl's progress reports, a transfer waiting on a silent server would notice only up to a second later.
std::mutex waitingMutex;
// The multi handles of all transfers in progress, guarded by waitingMutex. WakeWaitingTransfers
// walks this list.
std::vector<CURLM*> waitingTransfers;

// Registers a multi handle for the lifetime of a transfer, so an abort can wake it. The destructor
// removes it before the handle is cleaned up.
class AbortableTransfer
{
  public:
    explicit AbortableTransfer(CURLM* multi) : multi_(multi)
    {
        std::lock_guard lock(waitingMutex);
        waitingTransfers.push_back(multi_);
    }
    ~AbortableTransfer()
    {
        std::lock_guard lock(waitingMutex);
        std::erase(waitingTransfers, multi_);
    }
    AbortableTransfer(const AbortableTransfer&) = delete;
    AbortableTransfer& operator=(const AbortableTransfer&) = delete;

  private:
    CURLM* multi_;
};

void WakeWaitingTransfers()
{
    std::lock_guard lock(waitingMutex);
    for (CURLM* multi : waitingTransfers)
        curl_multi_wakeup(multi);
}

// curl_easy_perform on a multi handle whose wait an abort can cut short.
CURLcode Perform(CURLM* multi, CURL* easy)
{
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Stays "aborted" when the loop breaks on the abort flag before libcurl reports completion.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            // Drains every queued message and keeps the result that belongs to this easy handle.
            while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    code = message->data.result;
            }
            break;
        }
        if (transfersAborted)
            break;
        // libcurl shortens the wait to its own next time-out.
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    // Detaching the easy handle lets the next hop reset it and add it to the same multi handle
    // again.
    curl_multi_remove_handle(multi, easy);
    return code;
}

void RunHop(CURLM* multi, CURL* easy, const HttpTransferRequest& request, const HopRequest& hopRequest,
            Hop& hop)
{
    // Clears every option of the previous hop, so each hop starts from defaults. Connections stay
    // with the multi handle.
    curl_easy_reset(easy);
    hop.easy = easy;
    hop.sendMs = request.sendTimeoutMs;
    hop.receiveMs = request.receiveTimeoutMs;

    // libcurl's own defaults that the callers never asked for.
    std::vector<std::string> removed;
    // Each of these libcurl headers is suppressed unless the caller supplied its own value.
    for (const char* name : {"Expect", "Accept", "Content-Type"}) {
        if (!HasHeader(hopRequest.headers, name)) {
            removed.emplace_back(name);
        }
    }
    Slist headerList = MakeSlist(hopRequest.headers, removed);
    Slist proxyHeaderList = MakeSlist(request.proxyHeaders);

    curl_easy_setopt(easy, CURLOPT_URL, hopRequest.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are handled by PerformHttpTransfer's loop so that policy and header rewriting
    // apply.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // An empty proxy also keeps libcurl from taking one from the environment.
    const std::string proxy = ProxyForUrl(request.proxy, hopRequest.url);
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    // Keeps the request headers away from the proxy, which receives only proxyHeaders.
    curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxyHeaderList.get());
    if (!request.userAgent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    }
    if (request.connectTimeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    }
    if (request.useCookieStore) {
        curl_easy_setopt(easy, CURLOPT_SHARE, CookieStore::Instance().Share());
        // An empty cookie file name turns on the cookie engine without reading any file.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }

    // POSTFIELDS stores the pointer without copying, so both this static and hopRequest's body
    // must outlive Perform.
    static const char kEmpty[] = "";
    const bool isHead = hopRequest.method == "HEAD";
    if (isHead) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (hopRequest.body || hopRequest.method == "POST" || hopRequest.method == "PUT") {
        const runtime::ByteBuffer* body = hopRequest.body ? &*hopRequest.body : nullptr;
        const bool empty = body == nullptr || body->empty();
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(empty ? 0 : body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         empty ? kEmpty : reinterpret_cast<const char*>(body->data()));
        // The caller's method is sent as given, so a PATCH with a body stays a PATCH.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hopRequest.method.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Bodyless methods other than GET, such as DELETE, keep the GET setup and only rename the
        // method.
        if (hopRequest.method != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hopRequest.method.c_str());
        }
    }

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &hop);
    // Without this, libcurl never calls OnProgress, so neither the abort flag nor the idle limits
    // would apply.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = Perform(multi, easy);
    long status = 0;
    // Status stays 0 when no response line arrived.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    hop.result.status = static_cast<int>(status);
    hop.result.received = code == CURLE_OK;
}

} // namespace

void SetHttpTransfersAborted(bool aborted)
{
    // The flag stays set until it is cleared again; while set, new transfers return an empty
    // result at once.
    transfersAborted = aborted;
    if (aborted)
        WakeWaitingTransfers();
}

HttpTransferResult PerformHttpTransfer(const HttpTransferRequest& request)
{
    if (transfersAborted)
        return {};
    InitCurlOnce();
    Easy easy(curl_easy_init());
    Multi multi(curl_multi_init()); // lives across the hops: a redirect may reuse the connection
    if (!easy || !multi) {
        return {};
    }
    // Declared after multi, so it unregisters before the multi handle is cleaned up.
    const AbortableTransfer abortable(multi.get());
    HopRequest hopRequest{request.method, request.url, request.headers, request.body};
    for (int hops = 0;; ++hops) {
        Hop hop;
        RunHop(multi.get(), easy.get(), request, hopRequest, hop);
        const int status = hop.result.status;
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        char* location = nullptr;
        // libcurl works out the Location target even with FOLLOWLOCATION off; it is null when
        // there is none.
        curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location);
        // A failed transfer, a non-redirect status, an exhausted hop count or the Never policy
        // returns this hop's response as the result.
        if (!hop.result.received || !redirect || location == nullptr ||
            request.redirects == RedirectPolicy::Never || hops >= kMaxRedirects) {
            return std::move(hop.result);
        }
        std::string next = location;
        const std::string from = Scheme(hopRequest.url);
        const std::string to = Scheme(next);
        // A redirect to a non-HTTP scheme, or one the policy forbids, returns the redirect
        // response itself. For example, NoDowngrade stops https to http.
        if ((to != "http" && to != "https") ||
            (request.redirects == RedirectPolicy::NoDowngrade && from == "https" && to == "http") ||
            (request.redirects == RedirectPolicy::SameSchemeOnly && from != to)) {
            return std::move(hop.result);
        }
        // A 303 always switches to GET, and a 301 or 302 does so only after a POST; a HEAD stays
        // HEAD. A 307 or 308 keeps the method and body.
        if (status == 303 || ((status == 301 || status == 302) && hopRequest.method == "POST")) {
            if (hopRequest.method != "HEAD") {
                hopRequest.method = "GET";
            }
            hopRequest.body.reset();
            RemoveHeaders(hopRequest.headers, {"Content-Type", "Content-Length"});
        }
        // Credentials the caller set by hand stay with the server they were meant for.
        if (Origin(next) != Origin(hopRequest.url)) {
            RemoveHeaders(hopRequest.headers, {"Cookie", "Authorization"});
        }
        hopRequest.url = std::move(next);
    }
}

// Compares names case-insensitively byte by byte; strings of different lengths never match.
bool SameHeaderName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Entries are separated by spaces, semicolons or tabs. A "scheme=proxy" entry matching the URL's
// scheme wins at once, and otherwise the first bare entry is used. For example, "http=a:80;b:8080"
// gives "a:80" for an http URL and "b:8080" for an https URL. An empty list gives "".
std::string ProxyForUrl(const std::string& proxyList, const std::string& url)
{
    const std::string scheme = Scheme(url);
    std::string fallback;
    std::size_t pos = 0;
    while (pos < proxyList.size()) {
        const std::size_t end = proxyList.find_first_of(" ;\t", pos);
        const std::string entry =
            proxyList.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? proxyList.size() : end + 1;
        if (entry.empty()) {
            continue;
        }
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (fallback.empty()) {
                fallback = entry;
            }
        } else if (Lower(entry.substr(0, equals)) == scheme) {
            return entry.substr(equals + 1);
        }
    }
    return fallback;
}

void ClearCookieStoreForTesting()
{
    InitCurlOnce();
    Easy easy(curl_easy_init());
    if (easy) {
        curl_easy_setopt(easy.get(), CURLOPT_SHARE, CookieStore::Instance().Share());
        curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
        // "ALL" erases every cookie held in the shared store, which the handle reaches through the
        // share.
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
    }
}

} // namespace platform
