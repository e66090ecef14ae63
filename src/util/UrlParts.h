#pragma once

#include "runtime/Types.h"

#include <optional>

namespace util {

using runtime::Text;

// The host of a URL, lower-case. Without `suffixDots`: the text after "https://" or "http://" (added in
// front when the URL has none) up to the next "/"; `domainOnly` keeps the last two labels. With
// `suffixDots` N: schemes removed, cut at the first "/"; `domainOnly` keeps what follows dot N+1 from the
// end, otherwise what follows dot N+2 when dots N+1 and N+2 exist. The port is cut unless `keepPort`.
Text UrlHost(const Text& url, bool domainOnly = false, bool keepPort = false,
             std::optional<int> suffixDots = std::nullopt);

// The port after the host's last ":", or 443 for a URL beginning with "https", else 80.
int UrlPort(const Text& url);

// The URL from the first "/" after its host to the end, in its own letter case; "/" when there is none.
Text UrlPath(const Text& url);

} // namespace util
