#include "CurlEinrichtung.h"

#include <curl/curl.h>
#include <mutex>

namespace Velmora::Selbstupdate::Paket {

void CurlEasyFree::operator()(CURL* curl) const {
    curl_easy_cleanup(curl);
}

CurlEasy NeuerCurlEasy() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasy(curl_easy_init());
}

void CurlGrundeinstellungen(CURL* curl, const std::string& url, const char* userAgent, char* errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

std::optional<std::string_view> Kopfwert(std::string_view zeile, std::string_view name) {
    if (zeile.size() <= name.size() || zeile[name.size()] != ':')
        return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = zeile[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return std::nullopt;
    }
    auto wert = zeile.substr(name.size() + 1);
    while (!wert.empty() && (wert.front() == ' ' || wert.front() == '\t'))
        wert.remove_prefix(1);
    while (!wert.empty() &&
           (wert.back() == ' ' || wert.back() == '\t' || wert.back() == '\r' || wert.back() == '\n'))
        wert.remove_suffix(1);
    return wert;
}

} // namespace Velmora::Selbstupdate::Paket
