#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace Velmora::Selbstupdate::Paket {

/// Loads release lists, signatures and packages over HTTPS through libcurl. Plain HTTP is refused
/// except to the loopback address, where only a test server listens; redirects may lead to HTTPS only.
/// Failures of the transfer and error answers throw HttpError; a stop request throws
/// Velmora::Core::OperationCanceled; a failure to write the local file throws
/// std::filesystem::filesystem_error. Instances hold no state and may be shared between threads.
class HttpDownloader {
public:
    /// The whole answer body. `timeout` limits the whole request.
    std::vector<std::uint8_t> DownloadBytes(const std::string& url, std::chrono::milliseconds timeout,
                                            std::stop_token stop = {}) const;

    /// Loads `url` into `target`. Bytes already in `target` from an earlier, broken attempt are kept
    /// and only the rest is asked for (a range request); a server that answers with the whole file
    /// instead has it written from the start. On failure the bytes received so far stay for the next
    /// attempt. `progress` receives whole percent values when the size is known.
    void DownloadFile(const std::string& url, const std::filesystem::path& target,
                      const std::function<void(int)>& progress, std::chrono::milliseconds timeout,
                      std::stop_token stop = {}) const;
};

} // namespace Velmora::Selbstupdate::Paket
