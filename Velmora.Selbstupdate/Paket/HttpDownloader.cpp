/*
 * Runs single requests through libcurl and hands the answer body either to memory or to a file
 * that a later call can continue. Each request has its own easy handle and a Transfer on the
 * caller's stack; Configure passes its address to libcurl, whose callbacks feed it while
 * curl_easy_perform runs. The caller's sink decides what happens to body bytes, and can look at
 * status and range before it accepts the first one. Finish has to follow curl_easy_perform, as it
 * alone turns a cancellation, a write failure, a transport failure or an error status into an
 * exception.
 */
#include "HttpDownloader.h"

#include "CurlEinrichtung.h"
#include "PackageErrors.h"
#include "Url.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/OwnFile.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Selbstupdate::Paket {
namespace {

// Turns a null handle into an exception, so that callers can use the result unchecked.
CurlEasy NewEasy() {
    auto curl = NeuerCurlEasy();
    if (!curl)
        throw HttpError("Die HTTP-Bibliothek ließ sich nicht starten.", HttpError::Kind::Transport);
    return curl;
}

// What the callbacks share with the request.
struct Transfer {
    std::stop_token stop;
    // Set just before OnProgress aborts, so that Finish can tell a stop request from a failed
    // transfer.
    bool canceled = false;
    // Takes one piece of the body; false ends the transfer.
    std::function<bool(CURL*, const char*, std::size_t)> sink;
    std::function<void(curl_off_t, curl_off_t)> progress;
    // The running request's handle, through which a sink can ask for the status while the body
    // still arrives.
    CURL* curl = nullptr;
    // Stays empty when no Content-Range header with a readable start arrived, and then equals no
    // file size.
    std::optional<curl_off_t> contentRangeStart;
};

// libcurl takes a returned count other than `n` as a failed write and ends the request with
// CURLE_WRITE_ERROR, so a refusing sink is reported as 0.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto n = size * count;
    return transfer->sink(transfer->curl, data, n) ? n : 0;
}

// Remembers where a partial answer starts ("Content-Range: bytes 100-199/200"), so that a resumed
// download appends only when the server sent exactly the missing part.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // libcurl passes one header line at a time without a terminating zero, hence the view with an
    // explicit length.
    if (const auto value = Kopfwert(std::string_view(data, size * count), "content-range")) {
        auto rest = *value;
        const auto bytes = rest.find("bytes");
        if (bytes != std::string_view::npos) {
            rest = rest.substr(bytes + 5);
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            curl_off_t start = 0;
            if (std::from_chars(rest.data(), rest.data() + rest.size(), start).ec == std::errc())
                transfer->contentRangeStart = start;
        }
    }
    // The full count is returned even for headers of no interest, since anything else would abort
    // the transfer.
    return size * count;
}

// A non-zero return makes libcurl abort. It calls this also while no data arrives, so a stop
// request takes effect on a stalled connection too.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->stop.stop_requested()) {
        transfer->canceled = true;
        return 1;
    }
    if (transfer->progress)
        transfer->progress(total, now);
    return 0;
}

void Configure(CURL* curl, const std::string& url, std::chrono::milliseconds timeout, Transfer& transfer,
               char* errorBuffer) {
    if (!IsPermittedUpdateUrl(url))
        throw HttpError("Updates werden nur über HTTPS geladen; " + url + " ist keine solche Adresse.",
                        HttpError::Kind::Transport);
    transfer.curl = curl;
    CurlGrundeinstellungen(curl, url, "Velmora-Selbstupdate", errorBuffer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Connecting gets at most 30 seconds of the whole limit: a timeout of 600000 ms gives 30000
    // here, one of 10000 ms stays 10000.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<std::int64_t>(timeout.count(), 30000)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    // libcurl keeps only the raw pointer, so `transfer` must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default; without this line OnProgress would never run and stop
    // requests would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

long Status(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Turns the outcome of a request into the exception its caller expects; returns the HTTP status.
long Finish(CURL* curl, CURLcode result, const Transfer& transfer, const std::string& url,
            const char* errorBuffer, int writeErrno, const std::filesystem::path& target) {
    // Checked first, because the abort also leaves an error in `result` that would otherwise be
    // reported as a transport failure.
    if (transfer.canceled)
        throw Velmora::Core::OperationCanceled();
    // A sink that refuses data without an errno is not a file error and falls through to the
    // transport failure below.
    if (result == CURLE_WRITE_ERROR && writeErrno != 0)
        throw std::filesystem::filesystem_error("Update-Paket nicht speicherbar", target,
                                                std::error_code(writeErrno, std::generic_category()));
    if (result == CURLE_OPERATION_TIMEDOUT)
        throw HttpError("Zeitüberschreitung beim Laden von " + url + ".", HttpError::Kind::Timeout);
    if (result != CURLE_OK) {
        const std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        throw HttpError(url + " ließ sich nicht laden (" + detail + ").", HttpError::Kind::Transport);
    }
    const long status = Status(curl);
    if (status >= 400)
        throw HttpError("Der Server antwortete auf " + url + " mit dem HTTP-Status " +
                            std::to_string(status) + ".",
                        HttpError::Kind::Status, status);
    return status;
}

} // namespace

std::vector<std::uint8_t> HttpDownloader::DownloadBytes(const std::string& url,
                                                        std::chrono::milliseconds timeout,
                                                        std::stop_token stop) const {
    const auto curl = NewEasy();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<std::uint8_t> body;
    Transfer transfer;
    transfer.stop = stop;
    transfer.sink = [&](CURL*, const char* data, std::size_t n) {
        // An error page is collected here as well, but Finish throws for a status from 400 on
        // before the body is returned.
        body.insert(body.end(), data, data + n);
        return true;
    };
    Configure(curl.get(), url, timeout, transfer, errorBuffer);
    const auto result = curl_easy_perform(curl.get());
    Finish(curl.get(), result, transfer, url, errorBuffer, 0, {});
    return body;
}

void HttpDownloader::DownloadFile(const std::string& url, const std::filesystem::path& target,
                                  const std::function<void(int)>& progress, std::chrono::milliseconds timeout,
                                  std::stop_token stop) const {
    // The packages folder may be the program's group's to write: only a part file of this account is
    // continued.
    Core::FileDescriptor file = Core::OpenOwnFile(target, O_WRONLY, 0644);
    if (file.Get() < 0)
        throw std::filesystem::filesystem_error("Update-Paket nicht speicherbar", target,
                                                std::error_code(errno, std::generic_category()));
    // A server that cannot serve the missing part (416) gets one more request for the whole file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read anew in each attempt: after the truncation for a 416 the size is 0, so the second
        // request goes out without a range.
        struct stat info {};
        if (::fstat(file.Get(), &info) != 0)
            throw std::filesystem::filesystem_error("Update-Paket nicht lesbar", target,
                                                    std::error_code(errno, std::generic_category()));
        const curl_off_t existing = info.st_size;

        const auto curl = NewEasy();
        char errorBuffer[CURL_ERROR_SIZE] = {};
        Transfer transfer;
        transfer.stop = stop;
        std::optional<curl_off_t> position; // where the next byte goes; none until the answer is known
        // Bytes kept from an earlier attempt, which libcurl leaves out of its own counts.
        curl_off_t base = 0;
        int writeErrno = 0;
        int lastPercent = -1;
        // The first piece of the body settles whether to append, start over or refuse; later
        // pieces only continue at `position`.
        transfer.sink = [&](CURL* handle, const char* data, std::size_t n) {
            if (!position) {
                const long status = Status(handle);
                // With 100 bytes in the file, only an answer starting at byte 100 is appended; any
                // other start would leave a gap or overwrite good bytes.
                if (status == 206 && transfer.contentRangeStart == existing) {
                    position = existing;
                    base = existing;
                } else if (status == 200) {
                    // The old bytes go first, so that a shorter new body leaves no tail of them
                    // behind.
                    if (::ftruncate(file.Get(), 0) != 0) {
                        writeErrno = errno;
                        return false;
                    }
                    position = 0;
                } else if (status >= 300) {
                    return true; // an error page: not the package, and Finish reports the status
                } else {
                    // A partial answer for another range than the one asked for: start afresh next time.
                    if (::ftruncate(file.Get(), 0) != 0)
                        writeErrno = errno;
                    return false;
                }
            }
            // pwrite may take fewer bytes than offered, so the rest is offered again at the
            // advanced offset.
            while (n > 0) {
                const auto written = ::pwrite(file.Get(), data, n, *position);
                if (written < 0) {
                    if (errno == EINTR)
                        continue;
                    writeErrno = errno;
                    return false;
                }
                data += written;
                n -= static_cast<std::size_t>(written);
                *position += written;
            }
            return true;
        };
        transfer.progress = [&](curl_off_t total, curl_off_t now) {
            // Until the first body bytes arrive it is unknown whether the server resumes (the bytes
            // already there count) or starts over, so nothing is reported before that.
            if (!progress || total <= 0 || !position)
                return;
            // For a resumed request `total` covers only the missing part: with 100 bytes kept, 100
            // to come and 50 received, this is 150 * 100 / 200 = 75.
            const auto percent = static_cast<int>((base + now) * 100 / (base + total));
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        };
        Configure(curl.get(), url, timeout, transfer, errorBuffer);
        const std::string range = std::to_string(existing) + "-";
        if (existing > 0)
            curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
        const auto result = curl_easy_perform(curl.get());
        // Has to come before Finish, which would throw for the 416. A part file that already holds
        // all 200 of 200 bytes gets here too, as "200-" asks for nothing that exists, and is
        // loaded again from the start.
        if (existing > 0 && result == CURLE_OK && Status(curl.get()) == 416 && attempt == 0) {
            if (::ftruncate(file.Get(), 0) != 0)
                throw std::filesystem::filesystem_error("Update-Paket nicht speicherbar", target,
                                                        std::error_code(errno, std::generic_category()));
            continue;
        }
        Finish(curl.get(), result, transfer, url, errorBuffer, writeErrno, target);
        if (!position) {
            // An empty body: the file is what the answer says it is.
            if (Status(curl.get()) == 200 && ::ftruncate(file.Get(), 0) != 0)
                throw std::filesystem::filesystem_error("Update-Paket nicht speicherbar", target,
                                                        std::error_code(errno, std::generic_category()));
        }
        // Write errors the system has delayed show up here, before the caller is told that the
        // download succeeded.
        if (::fsync(file.Get()) != 0)
            throw std::filesystem::filesystem_error("Update-Paket nicht speicherbar", target,
                                                    std::error_code(errno, std::generic_category()));
        return;
    }
}

} // namespace Velmora::Selbstupdate::Paket
