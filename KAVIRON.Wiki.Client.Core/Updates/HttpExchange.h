#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// A failure of the connection itself: no answer, or an answer broken off. libcurl's text.
class HttpNetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A body that arrives piece by piece.
class IByteStream {
public:
    virtual ~IByteStream() = default;
    /// Up to `buffer.size()` bytes, waiting for at least one; 0 at the end of the body. Throws
    /// HttpNetworkError when the body breaks off and Velmora::Core::OperationCanceled when `stop` fires.
    virtual std::size_t Read(std::span<char> buffer, std::stop_token stop) = 0;
};

/// One HTTP request through libcurl whose answer is handed over as soon as its headers are in; the
/// body is then read as it arrives. Only http and https are spoken, and redirects lead only to https.
/// Every wait looks at the stop token at least ten times a second and wakes at once when it fires.
class HttpExchange : public IByteStream {
public:
    struct Request {
        std::string Method = "GET";
        std::string Url;
        /// Whole header lines, "Name: value".
        std::vector<std::string> Headers;
        std::optional<std::string> Body;
    };

    /// Sends the request and returns once the final answer's headers are in. Throws HttpNetworkError,
    /// Velmora::Core::OperationCanceled.
    static std::unique_ptr<HttpExchange> Send(const Request& request, std::stop_token stop);

    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;
    ~HttpExchange() override;

    long Status() const { return status_; }
    /// The last value of a header of the final answer; the name in lower case.
    std::optional<std::string> Header(std::string_view name) const;

    std::size_t Read(std::span<char> buffer, std::stop_token stop) override;
    /// The body up to `limit` bytes; `more` is set when the body went on beyond them.
    std::string ReadUpTo(std::size_t limit, std::stop_token stop, bool& more);

private:
    struct Native;
    HttpExchange();
    /// Lets libcurl work until `ready` holds or the transfer ended.
    template <typename F> void Pump(const std::stop_token& stop, F ready);
    void Collect();

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);

    std::unique_ptr<Native> native_;
    std::string pending_;
    std::size_t pendingStart_ = 0;
    std::multimap<std::string, std::string> headers_;
    std::optional<std::string> location_;
    bool headersDone_ = false;
    bool done_ = false;
    int result_ = 0;
    long status_ = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
