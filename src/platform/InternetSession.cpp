/*
 * Keeps a process-wide table of session, connection and request entries, keyed by small numbers.
 * Each open call copies its parent's entry and adds its own fields, so a request entry carries the
 * agent, proxy, host and port it needs. HttpSendRequest turns a request entry into one
 * HttpTransferRequest, runs PerformHttpTransfer outside the table's lock, and stores the rebuilt
 * header block and the body back in the entry. InternetReadFile and HttpQueryRawHeaders read those
 * fields under the same lock afterwards.
 */
#include "platform/InternetSession.h"

#include "platform/HttpTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Every send uses these limits in milliseconds: a 60 s limit for name resolution and connecting,
// and 30 s for the longest pause while sending or receiving.
constexpr long kConnectTimeoutMs = 60000;
constexpr long kSendTimeoutMs = 30000;
constexpr long kReceiveTimeoutMs = 30000;

enum class Kind { Internet, Connection, Request };

// One struct serves all three kinds; because a child starts as a copy of its parent, the fields of
// the earlier kinds are already filled in.
struct Entry
{
    Kind kind = Kind::Internet;
    // Internet
    std::string agent;
    std::string proxy;
    // Connection (with a copy of its session's settings)
    std::string host;
    int port = 0;
    // Request
    std::string method;
    std::string path;
    bool http10 = false;
    std::uint32_t flags = 0;
    // Set while a send is in flight on this request, so a second send on the same handle fails
    // instead of overlapping; read and written only under the table's mutex.
    bool busy = false;
    std::string rawHeaders;
    runtime::ByteBuffer body;
    // Offset in `body` of the next byte InternetReadFile hands out; every send resets it to 0
    // together with the body.
    std::size_t readPosition = 0;
};

// Entries are held through shared_ptr, so an entry found before a close stays alive until its
// caller drops it; Remove does not wait for a send in progress.
class HandleTable
{
  public:
    static HandleTable& Instance()
    {
        static HandleTable table;
        return table;
    }

    InternetHandle Add(Entry entry)
    {
        std::lock_guard lock(mutex_);
        // The counter starts at 1, which keeps 0 free to mean failure.
        const InternetHandle handle = next_++;
        entries_[handle] = std::make_shared<Entry>(std::move(entry));
        return handle;
    }
    std::shared_ptr<Entry> Find(InternetHandle handle, Kind kind)
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(handle);
        // A handle of the wrong kind is treated like an unknown one; for example, a connection
        // handle passed to HttpSendRequest yields false.
        return found != entries_.end() && found->second->kind == kind ? found->second : nullptr;
    }
    bool Remove(InternetHandle handle)
    {
        std::lock_guard lock(mutex_);
        return entries_.erase(handle) > 0;
    }
    // Find releases its lock before it returns, so callers take this mutex again while they read
    // or write fields of the entry they found.
    std::mutex& Mutex() { return mutex_; }

  private:
    std::mutex mutex_;
    std::map<InternetHandle, std::shared_ptr<Entry>> entries_;
    InternetHandle next_ = 1;
};

// Accepts only non-empty runs of ASCII letters, digits, '-' and '_'; "X-Id" passes, "X Id" and ""
// fail. Both methods and header names are checked with it.
bool ValidToken(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    // For example, "  a b\t" becomes "a b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "Name: value" lines of a CR LF separated block; lines without a valid name are left out.
HeaderList ParseHeaderLines(const std::string& block)
{
    HeaderList headers;
    std::size_t start = 0;
    // The `<=` bound lets a block without a final CR LF still yield its last line: "A: 1\r\nB: 2"
    // gives two headers. A lone CR or LF left inside a line makes the check below drop that line.
    while (start <= block.size()) {
        std::size_t end = block.find("\r\n", start);
        if (end == std::string::npos) {
            end = block.size();
        }
        const std::string line = block.substr(start, end - start);
        start = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.find_first_of("\r\n") != std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, colon);
        if (ValidToken(name)) {
            headers.emplace_back(name, Trim(line.substr(colon + 1)));
        }
    }
    return headers;
}

} // namespace

InternetHandle InternetOpen(const runtime::Text& agent, int accessType, const runtime::Text& proxy,
                            const runtime::Text& proxyBypass, std::uint32_t)
{
    Entry entry;
    entry.kind = Kind::Internet;
    // A User-Agent value cannot hold a line break; whatever follows one is not part of it.
    entry.agent = agent.substr(0, agent.find_first_of("\r\n"));
    // Only the proxy access type stores a proxy list, and only when the bypass list is empty;
    // direct and preconfig leave `proxy` empty.
    if (accessType == kInternetOpenTypeProxy) {
        if (!proxyBypass.empty() || proxy.find_first_of("\r\n") != std::string::npos) {
            return 0;
        }
        entry.proxy = proxy;
    } else if (accessType != kInternetOpenTypeDirect && accessType != kInternetOpenTypePreconfig) {
        return 0;
    }
    return HandleTable::Instance().Add(std::move(entry));
}

InternetHandle InternetConnect(InternetHandle internet, const runtime::Text& host, int port, int service)
{
    auto session = HandleTable::Instance().Find(internet, Kind::Internet);
    // Refusing these characters keeps the host from adding a path, query, user part or line to the
    // URL built in HttpSendRequest.
    if (!session || service != kInternetServiceHttp || port < 0 || port > 65535 || host.empty() ||
        host.find_first_of("/\\?#@ \t\r\n") != std::string::npos) {
        return 0;
    }
    Entry entry = *session;
    entry.kind = Kind::Connection;
    entry.host = host;
    entry.port = port;
    return HandleTable::Instance().Add(std::move(entry));
}

InternetHandle HttpOpenRequest(InternetHandle connection, const runtime::Text& method,
                               const runtime::Text& path, const runtime::Text& version, std::uint32_t flags)
{
    auto parent = HandleTable::Instance().Find(connection, Kind::Connection);
    if (!parent || !ValidToken(method) || path.find_first_of(" \t\r\n") != std::string::npos ||
        (!version.empty() && version != "HTTP/1.0" && version != "HTTP/1.1")) {
        return 0;
    }
    Entry entry = *parent;
    entry.kind = Kind::Request;
    entry.method = method;
    // "index" becomes "/index" and "" becomes "/".
    entry.path = path.empty() || path[0] != '/' ? "/" + path : path;
    entry.http10 = version == "HTTP/1.0";
    entry.flags = flags;
    return HandleTable::Instance().Add(std::move(entry));
}

bool HttpSendRequest(InternetHandle request, const runtime::Text& headers, const runtime::ByteBuffer& data)
{
    auto entry = HandleTable::Instance().Find(request, Kind::Request);
    if (!entry) {
        return false;
    }
    HttpTransferRequest transfer;
    {
        // The busy check and the reading of the entry's settings happen under one lock, so a
        // concurrent send sees busy already set.
        std::lock_guard lock(HandleTable::Instance().Mutex());
        if (entry->busy) {
            return false;
        }
        entry->busy = true;
        const bool secure = (entry->flags & kInternetFlagSecure) != 0;
        const std::string host =
            entry->host.find(':') != std::string::npos ? "[" + entry->host + "]" : entry->host;
        const int port = entry->port != 0 ? entry->port : (secure ? 443 : 80);
        transfer.url = (secure ? "https://" : "http://") + host + ":" + std::to_string(port) + entry->path;
        transfer.method = entry->method;
        transfer.userAgent = entry->agent;
        transfer.proxy = entry->proxy;
        transfer.http10 = entry->http10;
        // No-auto-redirect takes precedence; otherwise the ignore flag allows http to https, and
        // without it neither scheme change is followed.
        if ((entry->flags & kInternetFlagNoAutoRedirect) != 0) {
            transfer.redirects = RedirectPolicy::Never;
        } else if ((entry->flags & kInternetFlagIgnoreRedirectToHttps) != 0) {
            transfer.redirects = RedirectPolicy::NoDowngrade;
        } else {
            transfer.redirects = RedirectPolicy::SameSchemeOnly;
        }
        transfer.useCookieStore = (entry->flags & kInternetFlagNoCookies) == 0;
    }
    transfer.headers = ParseHeaderLines(headers);
    if (!data.empty()) {
        transfer.body = data;
    }
    transfer.connectTimeoutMs = kConnectTimeoutMs;
    transfer.sendTimeoutMs = kSendTimeoutMs;
    transfer.receiveTimeoutMs = kReceiveTimeoutMs;

    // The transfer runs without the lock, so other handles are not held up for as long as the
    // timeouts allow.
    HttpTransferResult result = PerformHttpTransfer(transfer);

    std::string raw;
    // With no status line, `raw` stays empty and HttpQueryRawHeaders returns "".
    if (!result.statusLine.empty()) {
        raw = result.statusLine + "\r\n";
        for (const auto& line : result.headerLines) {
            raw += line + "\r\n";
        }
        raw += "\r\n";
    }
    std::lock_guard lock(HandleTable::Instance().Mutex());
    entry->rawHeaders = std::move(raw);
    entry->body = std::move(result.body);
    entry->readPosition = 0;
    entry->busy = false;
    return result.received;
}

bool InternetReadFile(InternetHandle request, std::uint8_t* buffer, std::size_t size, std::size_t& bytesRead)
{
    bytesRead = 0;
    auto entry = HandleTable::Instance().Find(request, Kind::Request);
    // A null buffer is accepted only together with a size of 0.
    if (!entry || (buffer == nullptr && size > 0)) {
        return false;
    }
    std::lock_guard lock(HandleTable::Instance().Mutex());
    // `readPosition` never exceeds the body size because both are replaced together in
    // HttpSendRequest, so the subtraction cannot wrap; at the end of the body, `bytesRead` is 0.
    bytesRead = std::min(size, entry->body.size() - entry->readPosition);
    if (bytesRead > 0) {
        std::memcpy(buffer, entry->body.data() + entry->readPosition, bytesRead);
    }
    entry->readPosition += bytesRead;
    return true;
}

runtime::Text HttpQueryRawHeaders(InternetHandle request)
{
    auto entry = HandleTable::Instance().Find(request, Kind::Request);
    if (!entry) {
        return {};
    }
    std::lock_guard lock(HandleTable::Instance().Mutex());
    return entry->rawHeaders;
}

bool InternetCloseHandle(InternetHandle handle)
{
    // Requests opened under a closed connection or session stay usable, because each holds its own
    // copy of the settings.
    return HandleTable::Instance().Remove(handle);
}

} // namespace platform
