/*
 * Judges and resolves URLs with libcurl's URL parser, so that no text is taken apart by hand. Each
 * public function parses its input afresh through Parse and reads single parts through UrlPart;
 * nothing is kept between calls, and malformed text gives none or false.
 */
#include "Url.h"

#include <curl/curl.h>
#include <memory>

namespace Velmora::Selbstupdate::Paket {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// libcurl allocates the strings that curl_url_get hands out, so they go back through curl_free and
// not through delete.
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

UrlHandle Parse(std::string_view text) {
    UrlHandle url(curl_url());
    // c_str() would end at the first NUL, so the part behind it would escape the check; such text
    // is refused whole.
    if (!url || text.find('\0') != std::string_view::npos)
        return nullptr;
    // Only what stands there: no guessed scheme, no default scheme.
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK)
        return nullptr;
    return url;
}

std::optional<std::string> UrlPart(const UrlHandle& url, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(url.get(), part, &raw, flags) != CURLUE_OK || !raw)
        return std::nullopt;
    // Takes ownership before the copy is made, because building the std::string can throw.
    std::unique_ptr<char, TextFree> owned(raw);
    return std::string(raw);
}

// Changes only A to Z and ignores the locale, which is enough for comparing schemes and hosts.
std::string Lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

bool IsAbsoluteUrl(std::string_view text) {
    const auto url = Parse(text);
    return url && UrlPart(url, CURLUPART_SCHEME) && UrlPart(url, CURLUPART_HOST);
}

// With a base path of /x/a.json, the reference b.zip gives /x/b.zip. An absolute reference
// replaces the base, so the result can have another scheme or host.
std::optional<std::string> ResolveUrl(std::string_view base, std::string_view reference) {
    const auto url = Parse(base);
    if (!url || reference.find('\0') != std::string_view::npos)
        return std::nullopt;
    // Setting a relative URL on a handle that holds an absolute one resolves it against that.
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(reference).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK)
        return std::nullopt;
    return UrlPart(url, CURLUPART_URL);
}

std::optional<std::string> UrlScheme(std::string_view text) {
    const auto url = Parse(text);
    if (!url || !UrlPart(url, CURLUPART_HOST))
        return std::nullopt;
    const auto scheme = UrlPart(url, CURLUPART_SCHEME);
    if (!scheme)
        return std::nullopt;
    return Lower(*scheme);
}

std::optional<std::string> UrlHost(std::string_view text) {
    const auto url = Parse(text);
    if (!url)
        return std::nullopt;
    return UrlPart(url, CURLUPART_HOST);
}

bool IsPermittedUpdateUrl(std::string_view text) {
    const auto url = Parse(text);
    if (!url)
        return false;
    const auto scheme = UrlPart(url, CURLUPART_SCHEME);
    const auto host = UrlPart(url, CURLUPART_HOST);
    if (!scheme || !host)
        return false;
    const auto s = Lower(*scheme);
    if (s == "https")
        return true;
    // The host must match exactly, and libcurl returns an IPv6 host with its brackets. Plain http
    // with the host localhost is therefore refused.
    const auto h = Lower(*host);
    return s == "http" && (h == "127.0.0.1" || h == "[::1]");
}

} // namespace Velmora::Selbstupdate::Paket
