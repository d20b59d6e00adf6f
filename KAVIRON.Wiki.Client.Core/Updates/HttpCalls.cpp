/*
 * Carries a JSON POST from address to parsed answer and turns what goes wrong on the way into a
 * ShelfUpdateException with a message for the user. PostJson sends through HttpExchange under one
 * deadline, passes an answer outside 200 to 299 to Failure, and gives the body of a good one to
 * the caller's reader. Failure picks the kind from the status and prefers the text that Detail
 * finds in the error body. Only a stop by the caller leaves as OperationCanceled; a deadline that
 * ran out becomes Unavailable.
 */
#include "HttpCalls.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/Frist.h>
#include <Velmora.Selbstupdate/Paket/Url.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace KAVIRON::Wiki::Client::Core::Updates {

namespace {

/// Each UTF-16 unit takes at most three bytes of UTF-8, so a longer body has more than DetailLimit
/// characters and need not be read further.
constexpr std::size_t DetailBytes = HttpCalls::DetailLimit * 3;

} // namespace

std::string HttpCalls::Url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/')
        base.remove_suffix(1);
    const std::string root = base.empty() ? std::string("/") : std::string(base) + "/";
    if (!Velmora::Selbstupdate::Paket::IsAbsoluteUrl(root))
        throw UrlFormatError("Die Adresse " + root + " ist keine absolute Adresse.");
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    const auto resolved = Velmora::Selbstupdate::Paket::ResolveUrl(root, path);
    if (!resolved)
        throw UrlFormatError("Die Adresse " + root + std::string(path) + " ist keine gültige Adresse.");
    return *resolved;
}

// Works on the first code point, not the first byte: for "ä" the offset moves to 2 and the rest is
// taken from there, whatever length the upper-case form has. Text that does not start with valid
// UTF-8 comes back unchanged, as does a character without a single upper-case counterpart, such as
// "ß".
std::string HttpCalls::Capital(std::string_view text) {
    if (text.empty())
        return {};
    std::int32_t offset = 0;
    UChar32 first = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset,
            static_cast<std::int32_t>(text.size()), first);
    if (first < 0)
        return std::string(text);
    const UChar32 upper = u_toupper(first);
    char encoded[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(encoded), length, U8_MAX_LENGTH, upper, error);
    if (error)
        return std::string(text);
    return std::string(encoded, static_cast<std::size_t>(length)) + std::string(text.substr(offset));
}

void HttpCalls::PostJson(const std::string& url, std::string body, std::string_view name,
                         std::chrono::milliseconds limit, std::stop_token stop,
                         std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock,
                         const std::function<bool(std::string_view)>& read) {
    const Velmora::Selbstupdate::Frist deadline(limit, stop, std::move(clock));
    // This token stands for both the caller's stop and the time limit. Every wait below takes it,
    // so reading an error body counts against the limit too.
    const auto token = deadline.Token();
    try {
        HttpExchange::Request request;
        request.Method = "POST";
        request.Url = url;
        request.Headers = {"Content-Type: application/json; charset=utf-8", "Accept: application/json"};
        request.Body = std::move(body);
        const auto answer = HttpExchange::Send(request, token);
        if (answer->Status() < 200 || answer->Status() > 299)
            throw Failure(*answer, name, token);
        bool more = false;
        // An answer of exactly AnswerLimit bytes is still accepted; one byte more sets `more`.
        const auto text = answer->ReadUpTo(AnswerLimit, token, more);
        if (more)
            throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                       Capital(name) + " hat eine zu große Antwort geschickt.");
        if (!read(text))
            throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                       "Die Antwort von " + std::string(name) + " ist leer.");
    } catch (const ShelfUpdateException&) {
        throw;
    } catch (const Velmora::Core::OperationCanceled&) {
        // The token does not tell which of its two causes fired, so the caller's own stop is
        // asked. If that did not fire, the time limit did, and this is a failure to be tried again
        // later.
        if (stop.stop_requested())
            throw;
        throw ShelfUpdateException(ShelfUpdateFailure::Unavailable,
                                   Capital(name) + " antwortet nicht; es wird später erneut versucht.",
                                   std::current_exception());
    } catch (const HttpNetworkError&) {
        throw ShelfUpdateException(ShelfUpdateFailure::Unavailable,
                                   Capital(name) +
                                       " ist nicht erreichbar. Bitte die Internetverbindung prüfen; "
                                       "es wird später erneut versucht.",
                                   std::current_exception());
    } catch (const Contracts::ContractsJsonError&) {
        throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                   "Die Antwort von " + std::string(name) + " ist nicht lesbar.",
                                   std::current_exception());
    }
}

// Reads the body of `answer` through Detail, so it can wait and can throw OperationCanceled. The
// detail replaces only the message; the kind always follows from the status.
ShelfUpdateException HttpCalls::Failure(HttpExchange& answer, std::string_view name, std::stop_token stop) {
    const auto detail = Detail(answer, stop);
    const long code = answer.Status();
    ShelfUpdateFailure kind;
    std::string message;
    const auto refused = Capital(name) + " hat die Anfrage abgelehnt (Status " + std::to_string(code) + ").";
    // 408 and 429 are 4xx codes but pass with time, so they count with the 5xx codes as worth
    // another attempt.
    if (code >= 500 || code == 408 || code == 429) {
        kind = ShelfUpdateFailure::Unavailable;
        message = Capital(name) + " ist gerade nicht erreichbar; es wird später erneut versucht.";
    } else if (code == 401) {
        kind = ShelfUpdateFailure::Unauthorized;
        message = refused;
    } else if (code == 403) {
        kind = ShelfUpdateFailure::Rejected;
        message = refused;
    } else if (code == 404 || code == 410) {
        kind = ShelfUpdateFailure::NotFound;
        message = "Die Ausgabe ist nicht mehr lieferbar.";
    } else {
        kind = ShelfUpdateFailure::Invalid;
        message = refused;
    }
    if (detail)
        message = *detail;
    return ShelfUpdateException(kind, message);
}

// Gives none for a body that is too long, not UTF-8, blank, not JSON, or without a "detail" text,
// so the caller falls back to its standard message. A stop is not caught here and goes on to the
// caller.
std::optional<std::string> HttpCalls::Detail(HttpExchange& answer, std::stop_token stop) {
    try {
        bool more = false;
        const auto body = answer.ReadUpTo(DetailBytes, stop, more);
        if (more || !Velmora::Core::Text::IsValidUtf8(body))
            return std::nullopt;
        // The byte limit alone is not enough: 65537 ASCII letters fit well within the 196608 bytes
        // of DetailBytes but are over DetailLimit.
        if (Velmora::Core::Text::Trim(body).empty() || Velmora::Core::Text::Utf16Length(body) > DetailLimit)
            return std::nullopt;
        const auto root = Velmora::Core::ReadJson(body);
        const auto* detail = root.IsObject() ? root.Find("detail") : nullptr;
        if (!detail || !detail->IsString())
            return std::nullopt;
        const auto trimmed = Velmora::Core::Text::Trim(detail->text);
        // A blank detail keeps the standard message.
        if (trimmed.empty())
            return std::nullopt;
        return std::string(trimmed);
    } catch (const Velmora::Core::JsonReadError&) {
        return std::nullopt;
    } catch (const HttpNetworkError&) {
        // The status is already known when the error body breaks off, so it still decides the
        // failure.
        return std::nullopt;
    }
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
