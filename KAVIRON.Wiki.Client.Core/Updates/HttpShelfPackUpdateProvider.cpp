/*
 * Reaches the library service over HTTP in two ways: GetUpdates posts the update request as JSON
 * and returns the parsed response, and Download opens a release file, from a later position where
 * it can. Both refuse an unusable address before anything is sent. The helpers at the top read
 * numbers out of response headers, and a malformed number becomes an unknown value or zero instead
 * of an exception. Download hands back the open exchange, so the body has not been read when it
 * returns.
 */
#include "HttpShelfPackUpdateProvider.h"

#include "HttpCalls.h"

#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/Paket/Url.h>
#include <charconv>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Updates {

namespace {

// Accepts only a text that is a number from its first to its last character. "400" gives 400,
// while "", "40x", " 40", "-1" and a value too large for 64 bits give none.
std::optional<std::int64_t> Number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

struct ContentRange {
    std::int64_t Start = 0;
    std::optional<std::int64_t> Total;
};

/// "bytes 400-999/1000": the first position and the complete length ("*" for unknown).
ContentRange ParseContentRange(const std::optional<std::string>& header) {
    ContentRange range;
    if (!header)
        return range;
    std::string_view text = Trimmed(*header);
    if (!text.starts_with("bytes"))
        return range;
    text = Trimmed(text.substr(5));
    const auto slash = text.find('/');
    const auto positions = Trimmed(text.substr(0, slash));
    if (const auto dash = positions.find('-'); dash != std::string_view::npos)
        range.Start = Number(Trimmed(positions.substr(0, dash))).value_or(0);
    if (slash != std::string_view::npos)
        range.Total = Number(Trimmed(text.substr(slash + 1)));
    return range;
}

} // namespace

HttpShelfPackUpdateProvider::HttpShelfPackUpdateProvider(
    ShelfUpdateOptions options, std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : options_(std::move(options)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()) {}

Contracts::Regale::ShelfUpdateResponse
HttpShelfPackUpdateProvider::GetUpdates(const Contracts::Regale::ShelfUpdateRequest& request,
                                        std::stop_token stop) {
    // Tested on each query and not in the constructor, so a provider can be built before an
    // address is set up.
    if (Velmora::Core::Text::Trim(options_.WikiBaseUrl).empty())
        throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                   "Die Adresse des Wikis ist nicht eingerichtet.");
    const auto url = HttpCalls::Url(options_.WikiBaseUrl, options_.UpdatesPath);
    return HttpCalls::Post(url, request, Contracts::ContractsJsonContext::ShelfUpdateRequest(),
                           Contracts::ContractsJsonContext::ShelfUpdateResponse(), ServiceName,
                           options_.RequestTimeout, stop, clock_);
}

ShelfDownload HttpShelfPackUpdateProvider::Download(const Contracts::Regale::ShelfUpdateRelease& release,
                                                    std::int64_t position,
                                                    const std::optional<std::string>& entityTag,
                                                    std::stop_token stop) {
    const auto url = release.FileUrl.value_or("");
    const auto scheme = Velmora::Selbstupdate::Paket::UrlScheme(url);
    if (!Velmora::Selbstupdate::Paket::IsAbsoluteUrl(url) || !scheme ||
        (*scheme != "https" && *scheme != "http"))
        throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                   "Das Wiki hat keine gültige Adresse für die Datei geliefert.");
    HttpExchange::Request request;
    request.Url = url;
    // A range is asked for only together with an entity tag. If-Range makes the server send the
    // whole file with status 200 when the tag no longer matches, so bytes of two different files
    // are not joined. Position 400 asks for "bytes=400-".
    if (position > 0 && entityTag && !entityTag->empty()) {
        request.Headers.push_back("Range: bytes=" + std::to_string(position) + "-");
        request.Headers.push_back("If-Range: " + *entityTag);
    }
    std::shared_ptr<HttpExchange> answer;
    try {
        answer = HttpExchange::Send(request, stop);
    } catch (const HttpNetworkError&) {
        throw ShelfUpdateException(
            ShelfUpdateFailure::Unavailable,
            "Das Wiki ist gerade nicht erreichbar; der Download wird später fortgesetzt.",
            std::current_exception());
    }
    const long status = answer->Status();
    if (status < 200 || status > 299)
        throw HttpCalls::Failure(*answer, ServiceName, stop);
    ShelfDownload download;
    // On a partial answer Content-Length counts just the remaining bytes, so the full length comes
    // from Content-Range. On any other success Start stays 0, which tells the caller that the body
    // begins at the first byte even if a later position was asked for.
    if (status == 206) {
        const auto range = ParseContentRange(answer->Header("content-range"));
        download.Start = range.Start;
        download.TotalLength = range.Total;
    } else if (const auto length = answer->Header("content-length")) {
        download.TotalLength = Number(Trimmed(*length));
    }
    download.ETag = answer->Header("etag");
    // Content and Owner share one exchange, so it lives until both are released.
    download.Content = answer;
    download.Owner = answer;
    return download;
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
