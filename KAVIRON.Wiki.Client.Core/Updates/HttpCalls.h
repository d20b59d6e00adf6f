#pragma once

#include "HttpExchange.h"
#include "ShelfUpdateException.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// A base address that is no absolute address.
class UrlFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// The HTTP steps that the update query and the download share: joining addresses, the JSON POST with
/// its time limit, and turning an error answer into the failure the user sees.
class HttpCalls {
public:
    HttpCalls() = delete;

    /// Error bodies longer than this many characters carry no detail.
    static constexpr std::size_t DetailLimit = 65536;
    /// The most bytes of an answer that are read; far beyond any real list of releases, and a broken or
    /// hostile service cannot fill the memory with an endless answer.
    static constexpr std::size_t AnswerLimit = 8 * 1024 * 1024;

    /// The path resolved below the base, which keeps a path of its own ("/wiki" + "/api/x" gives
    /// "/wiki/api/x"). Throws UrlFormatError for a base that is no absolute address.
    static std::string Url(std::string_view base, std::string_view path);

    /// The text with its first character in upper case.
    static std::string Capital(std::string_view text);

    /// Posts `value` as JSON and reads the answer as `Answer`. `limit` covers the whole exchange and
    /// runs on `clock`. Throws ShelfUpdateException, and OperationCanceled when `stop` fired.
    template <typename Request, typename Answer>
    static Answer
    Post(const std::string& url, const Request& value, Contracts::JsonDocumentType<Request> request,
         Contracts::JsonDocumentType<Answer> answer, std::string_view name, std::chrono::milliseconds limit,
         std::stop_token stop, std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock) {
        std::optional<Answer> result;
        PostJson(url, Contracts::ContractsJsonContext::Write(request, value), name, limit, stop,
                 std::move(clock), [&](std::string_view body) {
                     result = Contracts::ContractsJsonContext::Read(answer, body);
                     return result.has_value();
                 });
        return std::move(*result);
    }

    /// The failure that an answer outside 200 to 299 stands for; its detail text, when there is one,
    /// is the message. Returned, not thrown.
    static ShelfUpdateException Failure(HttpExchange& answer, std::string_view name, std::stop_token stop);

    /// The trimmed "detail" text of a JSON error body, or none.
    static std::optional<std::string> Detail(HttpExchange& answer, std::stop_token stop);

private:
    /// `read` parses the body; false for JSON null.
    static void PostJson(const std::string& url, std::string body, std::string_view name,
                         std::chrono::milliseconds limit, std::stop_token stop,
                         std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock,
                         const std::function<bool(std::string_view)>& read);
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
