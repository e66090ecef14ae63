#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the server parsed it. Header names keep their spelling; their order is the
// server's (sorted by name), not the order on the wire; RawHttpServer sees the wire order.
struct RecordedRequest
{
    std::string method;
    std::string target; // as sent: origin form "/p?q" or, through a proxy, absolute form "http://h:p/p?q"
    std::string path;   // decoded path without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Value of the first header of that name (any letter case), "" when missing.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    std::size_t HeaderCount(const std::string& name) const;
};

// A real HTTP server on 127.0.0.1 with a random port, on a thread of its own, that records every
// request. Handlers may be added at any time; a path without a handler gets the fallback (404 unless set).
class LocalHttpServer
{
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path = "/") const;

    // Handler for an exact path (any method).
    void On(const std::string& path, Handler handler);
    // Shorthand: answer `path` with a fixed status, body and content type.
    void Respond(const std::string& path, int status, const std::string& body,
                 const std::string& contentType = "application/octet-stream");
    // Handler for every path without one of its own (also absolute-form proxy targets).
    void SetFallback(Handler handler);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // The last request; an empty one when none arrived.
    RecordedRequest LastRequest() const;

  private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    int port_ = -1;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    Handler fallback_;
    std::vector<RecordedRequest> requests_;
};

} // namespace testsupport
