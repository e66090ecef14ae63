/*
 * Sends one synchronous request through a WinHttpRequest object, either the caller's or one made
 * here, inside a COM apartment. The caller's header text is completed with default lines and
 * written back. It is then set line by line after the cookie header. The response body, status,
 * raw header lines and the cookies from their Set-Cookie lines go to the caller's variables.
 */
#include "util/HttpRequestViaWinHttp.h"

#include "runtime/TextOps.h"
#include "util/Base64.h"
#include "util/HeadersCookies.h"
#include "util/SystemCalls.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace util {

namespace {

const Text kCrLf = "\r\n";
const Text kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr int kDefaultTimeoutMs = 15000;

bool Contains(const Text& text, const Text& sought)
{
    return runtime::FindText(text, sought) != -1;
}

// Leaves the calling thread's COM apartment on every way out.
class ComScope
{
  public:
    ComScope() { ComInitialize(); }
    ~ComScope() { ComUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// Example: 30 gives 30000, and 0 or below gives the 15 s default. 3000000 would be 3000000000 and
// stops at 2147483647.
int TimeoutMs(int seconds)
{
    if (seconds < 1) {
        return kDefaultTimeoutMs;
    }
    // Large counts stop at the largest 32-bit number of milliseconds instead of wrapping around.
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

void SetHeaderLines(platform::WinHttpRequest& request, const Text& headers)
{
    if (!Contains(headers, kCrLf)) {
        request.SetRequestHeader(HeaderName(headers), HeaderValue(headers));
        return;
    }
    for (const Text& line : runtime::SplitText(headers, kCrLf)) {
        // Empty pieces, as from doubled or trailing CR LF, are skipped.
        if (!line.empty()) {
            request.SetRequestHeader(HeaderName(line), HeaderValue(line));
        }
    }
}

} // namespace

Text HttpMethodText(int method)
{
    static const char* const kTexts[] = {"GET",     "POST",   "HEAD",  "PUT",
                                         "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    // Numbers outside 0..7 fall back to GET instead of indexing past the table.
    return method >= 0 && method <= 7 ? kTexts[method] : kTexts[0];
}

void AddCommonDefaultHeaders(Text& headers, const Text& url)
{
    if (headers.empty()) {
        headers = "Accept: */*";
    } else if (!Contains(headers, "Accept:")) {
        headers += kCrLf + "Accept: */*";
    }
    if (!Contains(headers, "Referer:")) {
        headers += kCrLf + "Referer: " + url;
    }
    if (!Contains(headers, "Accept-Language:")) {
        headers += kCrLf + "Accept-Language: zh-cn";
    }
}

void AddFormContentType(Text& headers)
{
    if (!Contains(headers, "Content-Type:")) {
        headers += kCrLf + "Content-Type: application/x-www-form-urlencoded";
    }
}

Text CollectResponseCookies(const Text& responseHeaders)
{
    Text cookies;
    for (const Text& line : runtime::SplitText(responseHeaders, kCrLf)) {
        // Only lines whose text before the first ": " is exactly "Set-Cookie" count; other
        // spellings are skipped.
        if (TextBefore(line, ": ") != "Set-Cookie") {
            continue;
        }
        // Example: "Set-Cookie: sid=1; Path=/" gives " sid=1", trimmed to "sid=1". Without a ';'
        // the name is removed ignoring case and the rest is kept.
        const Text cookie = Contains(line, ";") ? TextBetween(line, "Set-Cookie:", ";")
                                                : runtime::ReplaceText(line, "Set-Cookie:", "", true);
        cookies += runtime::TrimSpaces(cookie) + "; ";
    }
    // Cuts the "; " after the last cookie.
    return runtime::LeftText(cookies, static_cast<int>(cookies.size()) - 2);
}

ByteBuffer HttpRequestViaWinHttp(const Text& url, const HttpRequestOptions& options)
{
    // Declared before the request object, so an object made here is released before the apartment
    // is left.
    ComScope com;
    const int method = options.method >= 0 && options.method <= 7 ? options.method : 0;

    std::unique_ptr<platform::WinHttpRequest> ownObject;
    // A caller's object keeps its own settings, such as its timeouts when timeoutSeconds is -1.
    platform::WinHttpRequest* request = options.requestObject;
    if (request == nullptr) {
        ownObject = std::make_unique<platform::WinHttpRequest>();
        request = ownObject.get();
    }

    if (options.timeoutSeconds != -1) {
        const int ms = TimeoutMs(options.timeoutSeconds);
        request->SetTimeouts(ms, ms, ms, ms);
    }
    if (!options.proxy.empty()) {
        request->SetProxy(platform::WinHttpRequest::kProxyNamed, options.proxy);
        if (!options.proxyUser.empty() && options.proxyAuthMode == 1) {
            const Text login = options.proxyUser + ":" + options.proxyPassword;
            request->SetRequestHeader("Proxy-Authorization",
                                      "Basic " + Base64Encode(runtime::BytesFromText(login)));
        }
    }
    // The third argument false makes Send block until the response is in.
    request->Open(HttpMethodText(method), url, false);
    if (options.noRedirect) {
        request->SetOption(platform::WinHttpRequest::kOptionEnableRedirects, 0);
    }

    Text headers = options.headers != nullptr ? *options.headers : Text();
    AddCommonDefaultHeaders(headers, url);
    if (!Contains(headers, "User-Agent:")) {
        headers += kCrLf + "User-Agent: " + kDefaultAgent;
    }
    if (method == static_cast<int>(HttpMethod::Post)) {
        // A lower-case "content-type" is respelt first so the case-sensitive check below adds no
        // second Content-Type line.
        headers = runtime::ReplaceText(headers, "content-type", "Content-Type");
        AddFormContentType(headers);
    }
    if (options.headers != nullptr) {
        *options.headers = headers;
    }

    if (options.cookies != nullptr) {
        // The cookie header goes in before the caller's lines, and an empty cookie text is still
        // sent.
        request->SetRequestHeader("Cookie", *options.cookies);
    }
    SetHeaderLines(*request, headers);
    if (!options.bodyBytes.empty()) {
        request->Send(options.bodyBytes);
    } else {
        request->Send(options.body);
    }

    // The request was sent with the old cookie text, and `cookies` receives the merge only
    // afterwards.
    ByteBuffer body = request->ResponseBody();
    const Text responseHeaders = request->GetAllResponseHeaders();
    Text cookiesOut = CollectResponseCookies(responseHeaders);
    if (options.mergeCookies && options.cookies != nullptr) {
        cookiesOut = MergeCookies(*options.cookies, cookiesOut);
    }
    if (options.headersOut != nullptr) {
        *options.headersOut = responseHeaders;
    }
    if (options.statusOut != nullptr) {
        *options.statusOut = request->Status();
    }
    if (options.cookiesOut != nullptr) {
        *options.cookiesOut = cookiesOut;
    }
    return body;
}

} // namespace util
