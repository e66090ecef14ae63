/*
 * Runs synchronous HTTP requests through PerformHttpTransfer. Timeouts, proxy and the redirect
 * switch persist across requests, while headers set before Open wait in pending lists that Open
 * moves into the live ones. Open checks method and URL and clears the last response. SendBody
 * packs everything into one HttpTransferRequest, ends the opened state, and keeps body, header
 * lines and status only when a response arrived.
 */
#include "platform/WinHttpRequest.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool ValidHeaderName(const std::string& name)
{
    return !name.empty() && name.find_first_of(":\r\n \t") == std::string::npos;
}

bool ValidMethod(const std::string& method)
{
    return !method.empty() && std::all_of(method.begin(), method.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
}

bool HttpUrl(const std::string& url)
{
    auto starts = [&](const char* scheme) {
        const std::string prefix = scheme;
        return url.size() > prefix.size() && SameHeaderName(url.substr(0, prefix.size()), prefix);
    };
    return starts("http://") || starts("https://");
}

void SetHeader(HeaderList& list, const std::string& name, const std::string& value)
{
    // A name set twice in another letter case keeps its first spelling and position and takes the
    // newer value.
    auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& h) { return SameHeaderName(h.first, name); });
    if (found != list.end()) {
        found->second = value;
    } else {
        list.emplace_back(name, value);
    }
}

} // namespace

bool WinHttpRequest::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs)
{
    auto clamp = [](int ms) { return ms > 0 ? static_cast<long>(ms) : 0L; };
    resolveMs_ = clamp(resolveMs);
    connectMs_ = clamp(connectMs);
    sendMs_ = clamp(sendMs);
    receiveMs_ = clamp(receiveMs);
    return true;
}

bool WinHttpRequest::SetProxy(int setting, const runtime::Text& server)
{
    if (setting == kProxyDefault || setting == kProxyDirect) {
        proxy_.clear();
        return true;
    }
    // Any other setting, or a named proxy that is empty or spans lines, fails and leaves the
    // stored proxy as it was.
    if (setting == kProxyNamed && !server.empty() && server.find_first_of("\r\n") == std::string::npos) {
        proxy_ = server;
        return true;
    }
    return false;
}

bool WinHttpRequest::SetRequestHeader(const runtime::Text& name, const runtime::Text& value)
{
    if (!ValidHeaderName(name) || value.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    const bool forProxy = SameHeaderName(name, "Proxy-Authorization");
    // After Open the header joins the request already opened; before it, the pending lists carry
    // the header to the next Open.
    HeaderList& list =
        opened_ ? (forProxy ? proxyHeaders_ : headers_) : (forProxy ? pendingProxyHeaders_ : pendingHeaders_);
    SetHeader(list, name, value);
    return true;
}

bool WinHttpRequest::Open(const runtime::Text& method, const runtime::Text& url, bool async)
{
    if (async || !ValidMethod(method) || !HttpUrl(url)) {
        return false;
    }
    method_ = method;
    url_ = url;
    // Replaces any headers from an earlier Open that was never sent; the moved-from pending lists
    // are then cleared explicitly.
    headers_ = std::move(pendingHeaders_);
    proxyHeaders_ = std::move(pendingProxyHeaders_);
    pendingHeaders_.clear();
    pendingProxyHeaders_.clear();
    responseBody_.clear();
    responseHeaders_.clear();
    status_ = 0;
    opened_ = true;
    return true;
}

bool WinHttpRequest::SetOption(int option, int value)
{
    if (option != kOptionEnableRedirects) {
        return false;
    }
    followRedirects_ = value != 0;
    return true;
}

bool WinHttpRequest::Send()
{
    return SendBody(std::nullopt);
}

bool WinHttpRequest::Send(const runtime::Text& body)
{
    if (body.empty()) {
        return SendBody(std::nullopt);
    }
    const std::string utf8 = Utf8FromGbk(body);
    return SendBody(runtime::ByteBuffer(utf8.begin(), utf8.end()));
}

bool WinHttpRequest::Send(const runtime::ByteBuffer& body)
{
    return SendBody(body.empty() ? std::nullopt : std::optional<runtime::ByteBuffer>(body));
}

bool WinHttpRequest::SendBody(std::optional<runtime::ByteBuffer> body)
{
    if (!opened_) {
        return false;
    }
    // Cleared before the transfer, so each Open allows one Send whether or not a response comes.
    opened_ = false;
    HttpTransferRequest request;
    request.method = method_;
    request.url = url_;
    request.headers = std::move(headers_);
    request.body = std::move(body);
    request.proxy = proxy_;
    request.proxyHeaders = std::move(proxyHeaders_);
    // Resolution time joins the connect budget. For example, resolve 5000 and connect 60000 give
    // 65000, while connect 0 gives 0 whatever resolve is.
    request.connectTimeoutMs = connectMs_ > 0 ? connectMs_ + resolveMs_ : 0;
    request.sendTimeoutMs = sendMs_;
    request.receiveTimeoutMs = receiveMs_;
    request.redirects = followRedirects_ ? RedirectPolicy::NoDowngrade : RedirectPolicy::Never;
    headers_.clear();
    proxyHeaders_.clear();

    HttpTransferResult result = PerformHttpTransfer(request);
    // On failure the response fields keep what Open left: an empty body, no header lines and
    // status 0.
    if (!result.received) {
        return false;
    }
    responseBody_ = std::move(result.body);
    responseHeaders_ = std::move(result.headerLines);
    status_ = result.status;
    return true;
}

runtime::Text WinHttpRequest::GetAllResponseHeaders() const
{
    runtime::Text text;
    for (const auto& line : responseHeaders_) {
        text += line + "\r\n";
    }
    return text;
}

} // namespace platform
