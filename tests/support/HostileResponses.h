#pragma once

// Handlers for LocalHttpServer that misbehave the way real servers and networks do: bodies cut off,
// trickled, endless or stalled. Each ends on its own (or as soon as the client goes), so a server never
// waits for ever on a client that behaves.

#include "support/Gate.h"
#include "support/LocalHttpServer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// `count` bytes of `pattern` repeated over and over, starting at `offset` of the repetition.
inline std::string PatternBytes(const std::string& pattern, std::size_t offset, std::size_t count)
{
    std::string bytes;
    bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes += pattern[(offset + i) % pattern.size()];
    return bytes;
}

// Announces `announced` bytes of `pattern` (repeated), sends the first `sent` of them, then closes the
// connection.
inline LocalHttpServer::Handler CutOff(std::size_t announced, std::size_t sent, std::string pattern = "a")
{
    return [=](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(announced, "audio/mpeg",
                                 [=](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     const std::string part = PatternBytes(pattern, 0, sent);
                                     sink.write(part.data(), part.size());
                                     return false;
                                 });
    };
}

// Announces `total` bytes of `pattern` (repeated) and sends one of them every `pause`.
inline LocalHttpServer::Handler Trickle(std::size_t total, std::chrono::milliseconds pause,
                                        std::string pattern = "t")
{
    return [=](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(total, "audio/mpeg",
                                 [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(pause);
                                     return sink.write(&pattern[offset % pattern.size()], 1);
                                 });
    };
}

// A chunked body of `limit` bytes of `pattern` (repeated) in 64 KiB pieces: endless as far as any sane
// client is concerned.
inline LocalHttpServer::Handler Endless(std::size_t limit, std::string pattern = "e")
{
    return [=](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("audio/mpeg", [=](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= limit) {
                sink.done();
                return true;
            }
            const std::string piece =
                PatternBytes(pattern, offset, std::min<std::size_t>(64 * 1024, limit - offset));
            return sink.write(piece.data(), piece.size());
        });
    };
}

// Announces `announced` bytes, sends `sent`, then stays silent until `gate` opens (10 s at most), then
// sends the rest.
inline LocalHttpServer::Handler StallAfter(std::size_t announced, std::size_t sent, Gate gate)
{
    return [=](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(announced, "audio/mpeg",
                                 [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset == 0) {
                                         const std::string part(sent, 's');
                                         return sink.write(part.data(), part.size());
                                     }
                                     gate.WaitFor(std::chrono::seconds(10));
                                     const std::string rest(announced - offset, 's');
                                     return sink.write(rest.data(), rest.size());
                                 });
    };
}

// Answers only once `gate` opens (10 s at most).
inline LocalHttpServer::Handler Silent(Gate gate, std::string body = "late")
{
    return [=](const httplib::Request&, httplib::Response& res) {
        gate.WaitFor(std::chrono::seconds(10));
        res.set_content(body, "audio/mpeg");
    };
}

} // namespace testsupport
