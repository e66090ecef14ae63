/*
 * Splits a URL into host, port and path by text search on a lower-cased copy, with the runtime's
 * 1-based positions (-1 for none). UrlPort and UrlPath both start from UrlHost, so a change to how
 * the host is cut moves them too.
 */
#include "util/UrlParts.h"

#include "runtime/Numbers.h"
#include "runtime/TextOps.h"
#include "util/HeadersCookies.h"

#include <vector>

namespace util {
namespace {

const Text kHttp = "http://";
const Text kHttps = "https://";

// The text after the dot numbered `k` from the end, counting only dots before the last byte; nullopt when
// there are fewer dots.
std::optional<Text> AfterDotFromEnd(const Text& host, int k)
{
    int seen = 0;
    // Starting at size-1 with a post-decrement, the first byte checked is the second-to-last, so a
    // trailing dot is never counted.
    for (std::size_t i = host.size() > 0 ? host.size() - 1 : 0; i-- > 0;) {
        if (host[i] == '.' && ++seen == k)
            return host.substr(i + 1);
    }
    return std::nullopt;
}

Text HostBySchemes(Text s, bool domainOnly)
{
    // The added "/" makes sure a closing "/" always follows the host.
    if (s.empty() || s.back() != '/')
        s += '/';
    if (s.starts_with(kHttps)) {
        s = TextBetween(s, kHttps, "/");
    } else {
        if (runtime::FindText(s, kHttp) == -1)
            s = kHttp + s;
        s = TextBetween(s, kHttp, "/");
    }
    if (domainOnly) {
        const std::vector<Text> labels = runtime::SplitText(s, ".");
        if (labels.size() >= 2)
            s = labels[labels.size() - 2] + "." + labels.back();
    }
    return s;
}

Text HostBySuffix(Text s, bool domainOnly, int dots)
{
    s = runtime::ReplaceText(s, kHttp, "");
    s = runtime::ReplaceText(s, kHttps, "");
    if (const int slash = runtime::FindText(s, "/"); slash != -1)
        s = runtime::LeftText(s, slash - 1);
    // Example with dots 0 and host "a.b.example.com": domainOnly gives "com", otherwise
    // "example.com".
    const int k = (dots < 0 ? 0 : dots) + 1;
    if (domainOnly)
        return AfterDotFromEnd(s, k).value_or(s);
    if (AfterDotFromEnd(s, k))
        return AfterDotFromEnd(s, k + 1).value_or(s);
    return s;
}

} // namespace

Text UrlHost(const Text& url, bool domainOnly, bool keepPort, std::optional<int> suffixDots)
{
    const Text lower = runtime::LowerAscii(url);
    Text s = suffixDots ? HostBySuffix(lower, domainOnly, *suffixDots) : HostBySchemes(lower, domainOnly);
    if (!keepPort) {
        if (const int colon = runtime::FindText(s, ":"); colon != -1)
            s = runtime::LeftText(s, colon - 1);
    }
    return s;
}

int UrlPort(const Text& url)
{
    const Text host = UrlHost(url, false, true);
    if (const int colon = runtime::FindTextReverse(host, ":"); colon != -1)
        return runtime::TextToInt(host.substr(static_cast<std::size_t>(colon)));
    return runtime::LowerAscii(runtime::LeftText(url, 5)) == "https" ? 443 : 80;
}

Text UrlPath(const Text& url)
{
    const int hostAt = runtime::FindText(url, UrlHost(url), 1, true);
    // Searching from the host's position skips the slashes of the scheme.
    const int slash = runtime::FindText(url, "/", hostAt == -1 ? 1 : hostAt);
    return slash == -1 ? Text("/") : url.substr(static_cast<std::size_t>(slash - 1));
}

} // namespace util
