/*
 * Creates and configures libcurl handles and takes received header lines apart. A caller gets a
 * handle from NeuerCurlEasy, applies CurlGrundeinstellungen and then adds its own options.
 */
#include "CurlEinrichtung.h"

#include <curl/curl.h>
#include <mutex>

namespace Velmora::Selbstupdate::Paket {

void CurlEasyFree::operator()(CURL* curl) const {
    curl_easy_cleanup(curl);
}

CurlEasy NeuerCurlEasy() {
    static std::once_flag once;
    // The first caller initialises libcurl; threads arriving meanwhile wait in call_once until
    // that is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasy(curl_easy_init());
}

void CurlGrundeinstellungen(CURL* curl, const std::string& url, const char* userAgent, char* errorBuffer) {
    // libcurl copies string options, so `url` may go after this call. The error buffer below is
    // not copied.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

namespace {

std::string_view OhneRand(std::string_view text) {
    const auto rand = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && rand(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && rand(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::pair<std::string, std::string_view>> Kopfzeile(std::string_view zeile) {
    const auto doppelpunkt = zeile.find(':');
    if (doppelpunkt == std::string_view::npos)
        return std::nullopt;
    std::string name(OhneRand(zeile.substr(0, doppelpunkt)));
    for (auto& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The value is a view into `zeile` and is valid only as long as that buffer; the name is a
    // copy.
    return std::pair{std::move(name), OhneRand(zeile.substr(doppelpunkt + 1))};
}

std::optional<std::string_view> Kopfwert(std::string_view zeile, std::string_view name) {
    const auto teile = Kopfzeile(zeile);
    if (!teile || teile->first != name)
        return std::nullopt;
    return teile->second;
}

} // namespace Velmora::Selbstupdate::Paket
