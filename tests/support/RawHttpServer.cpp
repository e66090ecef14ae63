/*
 * Serves HTTP/1.x on its own thread, started by the constructor: Serve takes connections one at a
 * time, ServeConnection reads one request's head and Content-Length body, records it under the
 * mutex that Requests also takes, and sends what the responder returns. The destructor stops the
 * listener, which ends Serve, and joins the thread.
 */
#include "support/RawHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ReadMore(int socket, std::string& buffer)
{
    char chunk[4096];
    const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
}

} // namespace

std::vector<std::string> RawRequest::LinesNamed(const std::string& name) const
{
    std::vector<std::string> found;
    for (const auto& line : headerLines) {
        // The name is everything before the first colon, or the whole line when it has none; both
        // sides are lowered, so "content-type" matches "Content-Type: a".
        if (Lower(line.substr(0, line.find(':'))) == Lower(name)) {
            found.push_back(line);
        }
    }
    return found;
}

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder))
{
    thread_ = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer()
{
    listener_.Stop();
    thread_.join();
}

std::string RawHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(listener_.Port()) + path;
}

std::vector<RawRequest> RawHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawHttpServer::Response(const std::string& statusLine,
                                    const std::vector<std::string>& headerLines, const std::string& body)
{
    std::string response = statusLine + "\r\n";
    for (const auto& line : headerLines) {
        response += line + "\r\n";
    }
    response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return response;
}

void RawHttpServer::Serve()
{
    for (int connection; (connection = listener_.Accept()) >= 0;) {
        ServeConnection(connection);
        close(connection);
    }
}

void RawHttpServer::ServeConnection(int socket)
{
    std::string buffer;
    std::size_t headEnd;
    // Reads until the blank line that ends the head; a peer that closes first leaves no request
    // recorded.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore(socket, buffer)) {
            return;
        }
    }
    RawRequest request;
    std::size_t lineStart = 0;
    std::size_t contentLength = 0;
    while (lineStart < headEnd) {
        const std::size_t lineEnd = buffer.find("\r\n", lineStart);
        std::string line = buffer.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (request.requestLine.empty()) {
            request.requestLine = line;
            continue;
        }
        // With several Content-Length lines the last one wins; the line is kept in headerLines
        // either way.
        if (Lower(line.substr(0, line.find(':'))) == "content-length") {
            contentLength = std::stoul(line.substr(line.find(':') + 1));
        }
        request.headerLines.push_back(std::move(line));
    }
    // Bytes read past the head stay as the start of the body; e.g. Content-Length 5 with "hello"
    // already in the buffer needs no further recv.
    buffer.erase(0, headEnd + 4);
    while (buffer.size() < contentLength) {
        if (!ReadMore(socket, buffer)) {
            return;
        }
    }
    request.body = buffer.substr(0, contentLength);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the responder runs, so a request that is left unanswered still shows in
        // Requests.
        requests_.push_back(request);
    }
    const std::string response = responder_(request);
    std::size_t sent = 0;
    while (sent < response.size()) {
        const ssize_t wrote = send(socket, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    // An empty response skips the send loop and only the write side is shut; Serve then closes the
    // socket.
    shutdown(socket, SHUT_WR);
}

} // namespace testsupport
