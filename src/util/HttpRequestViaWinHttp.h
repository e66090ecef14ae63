#pragma once

#include "platform/WinHttpRequest.h"
#include "runtime/Types.h"

namespace util {

using runtime::ByteBuffer;
using runtime::Text;

// Request method numbers; any other number means GET.
enum class HttpMethod : int {
    Get = 0,
    Post = 1,
    Head = 2,
    Put = 3,
    Options = 4,
    Delete = 5,
    Trace = 6,
    Connect = 7
};

// "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE" or "CONNECT"; "GET" outside 0..7.
Text HttpMethodText(int method);

// Options of a request. Pointers are the caller's variables (null: omitted); `cookies` counts as given
// whenever it points somewhere, even at an empty text.
struct HttpRequestOptions
{
    int method = static_cast<int>(HttpMethod::Get);
    Text body{};                // sent when `bodyBytes` is empty
    Text* cookies = nullptr;    // in/out: sent as the Cookie header; receives the merge
    Text* cookiesOut = nullptr; // out: the cookies the response set, "name=value; ..."
    Text* headers = nullptr;    // in/out: "Name: value" lines joined by CR LF; receives the completed text
    Text* headersOut = nullptr; // out: the response's header lines, each ended by CR LF
    int* statusOut = nullptr;   // out: the status, 0 without a response
    bool noRedirect = false;
    ByteBuffer bodyBytes{}; // sent instead of `body` when it holds a byte
    Text proxy{};           // "host:port" (or a "scheme=host:port" list); empty: no proxy setting
    int timeoutSeconds = 0; // -1: the object's own; below 1: 15 s; else seconds for every phase
    Text proxyUser{};
    Text proxyPassword{};
    int proxyAuthMode = 1; // 1: Basic Proxy-Authorization with the login; else none
    platform::WinHttpRequest* requestObject = nullptr; // the caller's object, reused; null: a new one
    bool mergeCookies = true; // with `cookies` given: `cookiesOut` becomes their merge
};

// One synchronous request through the request object, with browser-like default headers that the
// caller's header text lacks. Returns the response body; empty when there is none or the request
// failed. Failures are silent and nothing is thrown.
ByteBuffer HttpRequestViaWinHttp(const Text& url, const HttpRequestOptions& options = {});

// Default header lines shared with the internet-session twin, each appended with a CR LF in front
// when the header text does not contain the name with its colon (case-sensitive): "Accept: */*"
// (which replaces an empty text), "Referer: <url>", "Accept-Language: zh-cn".
void AddCommonDefaultHeaders(Text& headers, const Text& url);
// "Content-Type: application/x-www-form-urlencoded" when the text has no "Content-Type:".
void AddFormContentType(Text& headers);

// The name=value of every "Set-Cookie: " line of a CR LF separated header text (name spelt exactly so,
// attributes after the first ";" dropped), joined by "; ".
Text CollectResponseCookies(const Text& responseHeaders);

} // namespace util
