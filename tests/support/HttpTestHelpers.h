#pragma once

// Helpers shared by the tests of the two HTTP request routines.

#include "runtime/Types.h"
#include "support/RawHttpServer.h"

#include <string>
#include <vector>

namespace testsupport {

// The agent line both routines send when the caller gives none.
inline const std::string kDefaultAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

inline std::string AsString(const runtime::ByteBuffer& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline runtime::ByteBuffer AsBytes(const std::string& text)
{
    return runtime::ByteBuffer(text.begin(), text.end());
}

// Header lines as sent, without the lines the transport adds itself.
inline std::vector<std::string> CallerLines(const RawRequest& request)
{
    std::vector<std::string> lines;
    for (const auto& line : request.headerLines) {
        if (line.rfind("Host:", 0) != 0 && line.rfind("Content-Length:", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

// A server answer with the given header lines, body and status line.
inline RawHttpServer::Responder Answer(std::vector<std::string> headerLines, std::string body = "ok",
                                       std::string statusLine = "HTTP/1.1 200 OK")
{
    return [=](const RawRequest&) { return RawHttpServer::Response(statusLine, headerLines, body); };
}

} // namespace testsupport
