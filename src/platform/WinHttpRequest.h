#pragma once

#include "platform/HttpTransfer.h"
#include "runtime/Types.h"

namespace platform {

// The HTTP request object: the members the program calls by name, on libcurl. A failing member
// returns false (or an empty result) and never throws. One object may serve many requests in turn,
// but not two at once.
class WinHttpRequest
{
  public:
    // SetProxy settings.
    static constexpr int kProxyDefault = 0;
    static constexpr int kProxyDirect = 1;
    static constexpr int kProxyNamed = 2;
    // Option index: redirects enabled (non-zero, the default) or not (0).
    static constexpr int kOptionEnableRedirects = 6;

    WinHttpRequest() = default;

    // Milliseconds for name resolution, connecting, sending and receiving; 0 or less waits without end.
    // Sending and receiving give up after that long without progress.
    bool SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    bool SetProxy(int setting, const runtime::Text& server = {});
    // Set before Open, a header is kept for the next request. A header of the same name (any letter
    // case) is replaced in place. Names and values holding line breaks, and names that are empty or hold
    // ":" or white space, are refused. Proxy-Authorization goes to the proxy only.
    bool SetRequestHeader(const runtime::Text& name, const runtime::Text& value);
    // Only synchronous requests over http and https; refuses `async`.
    bool Open(const runtime::Text& method, const runtime::Text& url, bool async = false);
    bool SetOption(int option, int value);
    // Send the opened request and wait for the response. A text body (code page 936) goes out as UTF-8,
    // as the object sends a string; an empty text or buffer sends no body. False when no response came.
    bool Send();
    bool Send(const runtime::Text& body);
    bool Send(const runtime::ByteBuffer& body);

    // The last response: body, header lines (each ended by CR LF, no status line) and status; empty
    // and 0 when none arrived.
    runtime::ByteBuffer ResponseBody() const { return responseBody_; }
    runtime::Text GetAllResponseHeaders() const;
    int Status() const { return status_; }

  private:
    bool SendBody(std::optional<runtime::ByteBuffer> body);

    long resolveMs_ = 0;
    long connectMs_ = 60000;
    long sendMs_ = 30000;
    long receiveMs_ = 30000;
    std::string proxy_;
    bool followRedirects_ = true;
    bool opened_ = false;
    std::string method_;
    std::string url_;
    HeaderList headers_;
    HeaderList proxyHeaders_;
    HeaderList pendingHeaders_;
    HeaderList pendingProxyHeaders_;
    runtime::ByteBuffer responseBody_;
    std::vector<std::string> responseHeaders_;
    int status_ = 0;
};

} // namespace platform
