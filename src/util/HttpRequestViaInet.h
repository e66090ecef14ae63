#pragma once

#include "runtime/Types.h"
#include "util/HttpRequestViaWinHttp.h"

namespace util {

// Options of a request through the internet session; the same names and meanings as in
// HttpRequestOptions. Pointers are the caller's variables (null: omitted); `cookies` counts as given
// whenever it points somewhere, even at an empty text.
struct HttpInetOptions
{
    int method = static_cast<int>(HttpMethod::Get);
    Text body{};                // sent by every method but GET when `bodyBytes` is empty
    Text* cookies = nullptr;    // in/out: a Cookie line when not empty; given: no cookie store, merged
    Text* cookiesOut = nullptr; // out: the cookies the response set, "name=value; ..."
    Text* headers = nullptr;    // in/out: lines joined by CR LF; the default lines are appended
    Text* headersOut = nullptr; // out: the raw response header block, status line first
    bool noRedirect = false;
    ByteBuffer* bodyBytes =
        nullptr;              // in/out: sent instead of `body`; receives the bytes of `body` when empty
    Text proxy{};             // proxy server; empty: direct
    bool mergeCookies = true; // with `cookies` given: `cookiesOut` becomes their merge
};

// One blocking request through the internet session. The agent is the caller's User-Agent line or
// the default agent. Returns the response body; empty when nothing was read. Nothing is written back
// when a handle cannot be opened; other failures are silent and nothing is thrown.
ByteBuffer HttpRequestViaInet(const Text& url, const HttpInetOptions& options = {});

} // namespace util
