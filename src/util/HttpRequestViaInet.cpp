/*
 * Sends one request through the internet-session handles. It opens the session, connects to the
 * URL's host and port, opens the request and completes the headers. It then sends, reads the body,
 * queries the raw headers and closes the three handles in reverse order. Response cookies come
 * from the raw header block and can be merged into the caller's cookie text.
 */
#include "util/HttpRequestViaInet.h"

#include "platform/InternetSession.h"
#include "runtime/TextOps.h"
#include "util/HeadersCookies.h"
#include "util/UrlParts.h"

#include <array>

namespace util {

namespace {

const Text kCrLf = "\r\n";
const Text kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr std::size_t kReadPiece = 1024;

Text AgentFrom(const Text& headers)
{
    // The test for the line ignores case, but TextBetween below does not. When that finds no
    // value, the text after the first colon of the whole header text becomes the agent.
    if (runtime::FindText(headers, "User-Agent:", 1, true) == -1) {
        return kDefaultAgent;
    }
    // The appended CR LF gives a User-Agent on the last line an end marker.
    const Text agent = runtime::TrimSpaces(TextBetween(headers + kCrLf, "User-Agent:", kCrLf));
    return agent.empty() ? HeaderValue(headers) : agent;
}

std::uint32_t RequestFlags(bool cookiesGiven, bool noRedirect, bool https)
{
    std::uint32_t flags = platform::kInternetFlagReload | platform::kInternetFlagNeedFile;
    if (cookiesGiven) {
        // The caller supplies the cookies, so the session's own cookie handling is switched off.
        flags |= platform::kInternetFlagNoCookies;
    }
    if (noRedirect) {
        flags |= platform::kInternetFlagNoAutoRedirect;
    }
    flags |= https ? platform::kInternetFlagSecure : platform::kInternetFlagIgnoreRedirectToHttps;
    return flags;
}

} // namespace

ByteBuffer HttpRequestViaInet(const Text& url, const HttpInetOptions& options)
{
    const int method = options.method >= 0 && options.method <= 7 ? options.method : 0;
    const bool isGet = method == static_cast<int>(HttpMethod::Get);
    const bool https = runtime::LowerAscii(runtime::LeftText(url, 8)) == "https://";
    Text headers = options.headers != nullptr ? *options.headers : Text();

    // With a proxy, a plain-HTTP request passes it as "http=" + proxy so it applies to that scheme
    // only; HTTPS passes it as given.
    const platform::InternetHandle internet =
        options.proxy.empty() ? platform::InternetOpen(AgentFrom(headers), platform::kInternetOpenTypeDirect)
                              : platform::InternetOpen(AgentFrom(headers), platform::kInternetOpenTypeProxy,
                                                       https ? options.proxy : "http=" + options.proxy, "");
    if (internet == 0) {
        return {};
    }
    const platform::InternetHandle connection =
        platform::InternetConnect(internet, UrlHost(url), UrlPort(url));
    if (connection == 0) {
        // Each failure closes the handles opened so far and writes no output variable.
        platform::InternetCloseHandle(internet);
        return {};
    }
    const platform::InternetHandle request =
        platform::HttpOpenRequest(connection, HttpMethodText(method), UrlPath(url), "HTTP/1.1",
                                  RequestFlags(options.cookies != nullptr, options.noRedirect, https));
    if (request == 0) {
        platform::InternetCloseHandle(connection);
        platform::InternetCloseHandle(internet);
        return {};
    }

    AddCommonDefaultHeaders(headers, url);
    if (method == static_cast<int>(HttpMethod::Post)) {
        AddFormContentType(headers);
    }
    if (options.cookies != nullptr && !options.cookies->empty()) {
        const bool wholeLine = runtime::FindText(*options.cookies, "Cookie:") != -1;
        // A text already holding "Cookie:" is taken as a whole line; otherwise the header name is
        // put in front.
        headers += kCrLf + (wholeLine ? Text() : Text("Cookie: ")) + *options.cookies;
    }
    // The caller's headers receive the completed text, the cookie line included.
    if (options.headers != nullptr) {
        *options.headers = headers;
    }

    if (isGet) {
        platform::HttpSendRequest(request, headers);
    } else {
        ByteBuffer ownBytes;
        ByteBuffer& bodyBytes = options.bodyBytes != nullptr ? *options.bodyBytes : ownBytes;
        if (bodyBytes.empty()) {
            // Filling the referenced buffer writes the body's bytes back into the caller's
            // `bodyBytes` when one was passed.
            bodyBytes = runtime::BytesFromText(options.body);
        }
        platform::HttpSendRequest(request, headers, bodyBytes);
    }

    ByteBuffer body;
    std::array<std::uint8_t, kReadPiece> piece;
    std::size_t got = 0;
    // Reads 1024-byte pieces until a read fails or returns no byte.
    while (platform::InternetReadFile(request, piece.data(), piece.size(), got) && got > 0) {
        body.insert(body.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // The whole block, however long: a fixed buffer would cut off the cookies at its end.
    const Text responseHeaders = platform::HttpQueryRawHeaders(request);
    platform::InternetCloseHandle(request);
    platform::InternetCloseHandle(connection);
    platform::InternetCloseHandle(internet);

    Text cookiesOut = CollectResponseCookies(responseHeaders);
    if (options.mergeCookies && options.cookies != nullptr) {
        cookiesOut = MergeCookies(*options.cookies, cookiesOut);
    }
    if (options.headersOut != nullptr) {
        *options.headersOut = responseHeaders;
    }
    if (options.cookiesOut != nullptr) {
        *options.cookiesOut = cookiesOut;
    }
    return body;
}

} // namespace util
