#pragma once

#include "runtime/Types.h"

#include <vector>

namespace util {

using runtime::Text;

// The trimmed text before / after the first ":" of a header line; "" when there is no ":".
Text HeaderName(const Text& line);
Text HeaderValue(const Text& line);

// The bytes in front of the first marker at or after `start` (below 1: from 1); "" when it is missing.
Text TextBefore(const Text& text, const Text& marker, int start = 1, bool ignoreCase = false);

// The bytes between the first start marker at or after `start` and the first end marker after it; ""
// when either is missing. In both markers "#引号" (CP936) stands for a double quote.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start = 1,
                 bool ignoreCase = false);

// Folds the cookies a request sent into those its response set: received items first, then the request
// items whose names the response did not mention; items ending in "=deleted" are dropped, spaces removed
// and equal items written once, joined with "; ". `requestCookies` receives the result as well.
Text MergeCookies(Text& requestCookies, const Text& receivedCookies);

// The trimmed text before the first "=" of a cookie item, or the whole item trimmed.
Text CookieName(const Text& item);

// True when the CookieName of some element equals `name` byte for byte.
bool CookieListHasName(const std::vector<Text>& items, const Text& name);

} // namespace util
