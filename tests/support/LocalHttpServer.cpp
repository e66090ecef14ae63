/*
 * Runs an httplib server on its own thread that records every request, then hands it to the
 * handler registered for its exact path, or the fallback, or answers 404. The mutex guards
 * handlers, fallback and the recorded list, which the test thread and the server's threads share.
 * The constructor binds before starting the thread and waits for the accept loop, so the
 * destructor's stop and join always end.
 */
#include "support/LocalHttpServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace testsupport {

namespace {

// Header names compare without letter case; the unsigned char cast keeps tolower defined for bytes
// above 127.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Linear scan in the server's header order, so with duplicates the first one wins.
std::string RecordedRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::HasHeader(const std::string& name) const
{
    return HeaderCount(name) > 0;
}

// Counts every header of that name, so a test can see a header sent twice.
std::size_t RecordedRequest::HeaderCount(const std::string& name) const
{
    return static_cast<std::size_t>(std::count_if(
        headers.begin(), headers.end(), [&](const auto& header) { return SameName(header.first, name); }));
}

LocalHttpServer::LocalHttpServer()
{
    // The same handler for every listed method and any path, so all routing happens in Dispatch.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
    server_.Patch(".*", handler);
    // bind_to_any_port also listens, so connections made before the thread runs wait in the backlog.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // A negative port means binding failed; throwing stops a test from using a server that cannot
    // be reached.
    if (port_ < 0) {
        throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
    }
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        // Set so the wait below also ends when listening fails at once and the accept loop never
        // runs.
        listenEnded_ = true;
    });
    // stop() is ignored until the accept loop runs, so the destructor could wait for ever on a server
    // stopped too early; the loop starts within moments of the thread.
    while (!server_.is_running() && !listenEnded_) {
        std::this_thread::yield();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // Stop must come before join, or the thread would keep accepting.
    server_.stop();
    thread_.join();
}

std::string LocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::On(const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    // A later registration for the same path replaces the earlier one.
    handlers_[path] = std::move(handler);
}

void LocalHttpServer::Respond(const std::string& path, int status, const std::string& body,
                              const std::string& contentType)
{
    // Status, body and type are copied into the handler, which runs long after this call.
    On(path, [status, body, contentType](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, contentType.c_str());
    });
}

void LocalHttpServer::SetFallback(Handler handler)
{
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

std::vector<RecordedRequest> LocalHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHttpServer::RequestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

RecordedRequest LocalHttpServer::LastRequest() const
{
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

void LocalHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // The request is recorded before its handler runs, so one that blocks on a gate is already
        // visible. The handler is copied out and called outside the lock, so a slow handler does
        // not hold up other requests, and a handler may call On.
        RecordedRequest recorded{request.method, request.target, request.path, {}, request.body};
        recorded.headers.assign(request.headers.begin(), request.headers.end());
        requests_.push_back(std::move(recorded));
        // Matches the decoded path only, so the query never affects which handler is chosen.
        auto found = handlers_.find(request.path);
        handler = found != handlers_.end() ? found->second : fallback_;
    }
    if (handler) {
        handler(request, response);
    } else {
        // With neither a handler nor a fallback the answer is a bare 404.
        response.status = 404;
    }
}

} // namespace testsupport
