#pragma once

#include "support/LoopbackListener.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// One request exactly as it came over the wire.
struct RawRequest
{
    std::string requestLine;              // "GET /p HTTP/1.1"
    std::vector<std::string> headerLines; // in wire order, without CR LF
    std::string body;                     // Content-Length bytes

    // Header lines whose name (before the colon) equals `name` in any letter case.
    std::vector<std::string> LinesNamed(const std::string& name) const;
};

// A bare HTTP server on 127.0.0.1 with a random port for what a library server hides: the order and
// spelling of request header lines, and response bytes written exactly as a test gives them (odd
// Set-Cookie spellings, missing answers). Connections are served one at a time and closed after
// each answer. The responder returns the whole raw response; "" closes the connection unanswered.
class RawHttpServer
{
  public:
    using Responder = std::function<std::string(const RawRequest&)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int Port() const { return listener_.Port(); }
    std::string Url(const std::string& path = "/") const;
    std::vector<RawRequest> Requests() const;

    // A complete response with Content-Length; `headerLines` are written as given, each ended by CR LF.
    static std::string Response(const std::string& statusLine, const std::vector<std::string>& headerLines,
                                const std::string& body = {});

  private:
    void Serve();
    void ServeConnection(int socket);

    Responder responder_;
    LoopbackListener listener_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
};

} // namespace testsupport
