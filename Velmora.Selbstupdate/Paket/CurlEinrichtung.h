#pragma once

#include <curl/curl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Velmora::Selbstupdate::Paket {

struct CurlEasyFree {
    void operator()(CURL* curl) const;
};
/// One libcurl request handle.
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;

/// A new request handle, after libcurl's one-time set-up of the process; null when libcurl cannot make
/// one.
CurlEasy NeuerCurlEasy();

/// What every request of the program sets: the address, only https and http, redirects followed (at
/// most five) and only to https, no signals (requests run on worker threads), the user agent and the
/// buffer for libcurl's own error text (CURL_ERROR_SIZE bytes, living as long as the request).
void CurlGrundeinstellungen(CURL* curl, const std::string& url, const char* userAgent, char* errorBuffer);

/// A header line ("Name: value\r\n") taken apart: the name in lower case and the value, both without
/// the blanks around them; none for a line without a colon.
std::optional<std::pair<std::string, std::string_view>> Kopfzeile(std::string_view zeile);

/// The value of a header line ("Name: value\r\n") when its name is `name` (compared without regard to
/// ASCII case, given in lower case), without the blanks around it; none for another header.
std::optional<std::string_view> Kopfwert(std::string_view zeile, std::string_view name);

} // namespace Velmora::Selbstupdate::Paket
