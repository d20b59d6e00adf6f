/*
 * Drives one libcurl transfer on the caller's thread, and only while someone waits for it. Send
 * sets up the request and pumps until the final headers are in; Read pumps again until body bytes
 * or the end arrive. During the pumping libcurl calls OnHeader and OnBody, which fill the status,
 * the headers and the pending bytes that the public methods hand out. Collect notes the end of the
 * transfer and its result. There is no locking, so one exchange belongs to one thread at a time;
 * only the stop token may fire from elsewhere.
 */
#include "HttpExchange.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Selbstupdate/Paket/CurlEinrichtung.h>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>

namespace KAVIRON::Wiki::Client::Core::Updates {

namespace Paket = Velmora::Selbstupdate::Paket;

namespace {

struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

/// Each wait for the network looks at the stop token at least this often, even without a wake-up.
constexpr int PollMilliseconds = 100;

} // namespace

// Lives on the heap at a fixed address, because libcurl writes into Error for as long as the
// request handle exists.
struct HttpExchange::Native {
    std::unique_ptr<CURLM, MultiFree> Multi;
    Paket::CurlEasy Easy;
    std::unique_ptr<curl_slist, ListFree> Headers;
    bool Added = false;
    char Error[CURL_ERROR_SIZE] = {};
};

HttpExchange::HttpExchange() : native_(std::make_unique<Native>()) {}

HttpExchange::~HttpExchange() {
    // libcurl wants a request taken out of its multi handle before either is cleaned up. Added is
    // false when Send failed before joining them.
    if (native_->Added)
        curl_multi_remove_handle(native_->Multi.get(), native_->Easy.get());
    // The request goes before its multi handle, its header list after it.
    native_->Easy.reset();
    native_->Multi.reset();
}

// Appends behind the unread bytes; the buffer starts afresh only once pendingStart_ has reached
// its end. Returning less than n would make libcurl abort the transfer.
std::size_t HttpExchange::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<HttpExchange*>(user);
    const auto n = size * count;
    if (self->pendingStart_ == self->pending_.size()) {
        self->pending_.clear();
        self->pendingStart_ = 0;
    }
    self->pending_.append(data, n);
    return n;
}

// Headers of every answer pass here, those of interim (1xx) and followed redirect answers too; only
// the block of the final answer counts.
std::size_t HttpExchange::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<HttpExchange*>(user);
    const std::string_view line(data, size * count);
    // A status line opens a new block, so what an interim or redirect answer left behind is
    // dropped.
    if (line.starts_with("HTTP/")) {
        self->headers_.clear();
        self->location_.reset();
        return line.size();
    }
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(self->native_->Easy.get(), CURLINFO_RESPONSE_CODE, &status);
        // A 302 with a Location is only a step on the way, and the wait goes on. A 304, or a 302
        // without Location, is itself the final answer.
        const bool followed = status >= 300 && status < 400 && self->location_;
        if (status >= 200 && !followed) {
            self->status_ = status;
            self->headersDone_ = true;
        }
        return line.size();
    }
    if (auto header = Paket::Kopfzeile(line)) {
        if (header->first == "location")
            self->location_ = std::string(header->second);
        self->headers_.emplace(std::move(header->first), std::string(header->second));
    }
    return line.size();
}

void HttpExchange::Collect() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(native_->Multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) {
            done_ = true;
            result_ = message->data.result;
        }
    }
}

// Leaves when `ready` holds or the transfer is done, and the caller has to tell which. A stop goes
// before both: the last check throws even when bytes are waiting.
template <typename F> void HttpExchange::Pump(const std::stop_token& stop, F ready) {
    CURLM* multi = native_->Multi.get();
    // curl_multi_wakeup may be called from another thread, and a wake-up sent just before the poll
    // is not lost but ends that poll at once. The callback is gone when Pump returns, so it never
    // meets a freed multi handle.
    const std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    while (!ready() && !done_) {
        Velmora::Core::ThrowIfStopRequested(stop);
        int running = 0;
        const auto code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK)
            throw HttpNetworkError(curl_multi_strerror(code));
        Collect();
        // Asked again after the work, as a poll now could wait up to 100 ms for nothing.
        if (ready() || done_)
            break;
        curl_multi_poll(multi, nullptr, 0, PollMilliseconds, nullptr);
    }
    Velmora::Core::ThrowIfStopRequested(stop);
}

std::unique_ptr<HttpExchange> HttpExchange::Send(const Request& request, std::stop_token stop) {
    std::unique_ptr<HttpExchange> exchange(new HttpExchange());
    auto& native = *exchange->native_;
    native.Multi.reset(curl_multi_init());
    native.Easy = Paket::NeuerCurlEasy();
    if (!native.Multi || !native.Easy)
        throw HttpNetworkError("Die HTTP-Bibliothek ließ sich nicht starten.");
    CURL* curl = native.Easy.get();
    Paket::CurlGrundeinstellungen(curl, request.Url, "KAVIRON.Wiki.Client", native.Error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    // The callbacks get the plain address of the exchange, which therefore must not move; it is
    // neither copyable nor movable.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, exchange.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, exchange.get());
    curl_slist* headers = nullptr;
    // No "Expect: 100-continue" round before a body.
    for (const auto& line : request.Headers) {
        // On failure curl_slist_append returns null and leaves the old list intact, so the list is
        // overwritten only on success.
        if (auto* more = curl_slist_append(headers, line.c_str()))
            headers = more;
    }
    if (auto* more = curl_slist_append(headers, "Expect:"))
        headers = more;
    // libcurl does not copy the header list, so it is kept until the request is gone.
    native.Headers.reset(headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.Body) {
        // The size has to be set before the body: COPYPOSTFIELDS copies at once and would
        // otherwise stop at the first zero byte. Thanks to the copy, `request` need not outlive
        // Send. Setting the body also makes the request a POST.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body->size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.Body->c_str());
    }
    if (request.Method != "GET" && request.Method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    else if (request.Method == "POST" && !request.Body)
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    if (curl_multi_add_handle(native.Multi.get(), curl) != CURLM_OK)
        throw HttpNetworkError("Die HTTP-Bibliothek ließ sich nicht starten.");
    native.Added = true;

    auto* self = exchange.get();
    self->Pump(stop, [self] { return self->headersDone_; });
    // A failure after the headers belongs to the body: its reader meets it after the bytes that came.
    if (self->done_ && self->result_ != CURLE_OK && !self->headersDone_)
        throw HttpNetworkError(native.Error[0] ? native.Error
                                               : curl_easy_strerror(static_cast<CURLcode>(self->result_)));
    // The transfer ended well, but no header block counted as final; the status then comes from
    // libcurl itself.
    if (!self->headersDone_) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &self->status_);
        self->headersDone_ = true;
    }
    return exchange;
}

std::optional<std::string> HttpExchange::Header(std::string_view name) const {
    const auto [first, last] = headers_.equal_range(std::string(name));
    if (first == last)
        return std::nullopt;
    // A multimap keeps equal names in the order they came, so the entry before the end of the
    // range is the last one received.
    return std::prev(last)->second;
}

std::size_t HttpExchange::Read(std::span<char> buffer, std::stop_token stop) {
    if (buffer.empty())
        return 0;
    // While unread bytes remain this lets libcurl do no work, so a slow reader holds the download
    // back instead of letting pending_ grow.
    Pump(stop, [this] { return pendingStart_ < pending_.size(); });
    if (pendingStart_ < pending_.size()) {
        const auto n = std::min(buffer.size(), pending_.size() - pendingStart_);
        std::memcpy(buffer.data(), pending_.data() + pendingStart_, n);
        pendingStart_ += n;
        return n;
    }
    // Reached only when the transfer is over and all its bytes are handed out, so a broken body
    // first gives what came and then throws.
    if (result_ != CURLE_OK)
        throw HttpNetworkError(native_->Error[0] ? native_->Error
                                                 : curl_easy_strerror(static_cast<CURLcode>(result_)));
    return 0;
}

std::string HttpExchange::ReadUpTo(std::size_t limit, std::stop_token stop, bool& more) {
    std::string body;
    more = false;
    char buffer[16384];
    for (;;) {
        const auto n = Read(buffer, stop);
        if (n == 0)
            return body;
        // With a limit of 10, 8 bytes held and 5 arriving, 2 are appended and `more` is set; the
        // other 3 are already taken from the stream and lost. A body of exactly 10 bytes goes
        // round once more, reads 0 and leaves `more` false.
        if (body.size() + n > limit) {
            body.append(buffer, limit - body.size());
            more = true;
            return body;
        }
        body.append(buffer, n);
    }
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
