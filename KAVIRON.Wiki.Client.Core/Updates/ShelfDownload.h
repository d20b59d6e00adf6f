#pragma once

#include "HttpExchange.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// An open answer to a download request. Whoever receives it owns it and disposes it when done.
struct ShelfDownload {
    /// The body, read as it arrives.
    std::shared_ptr<IByteStream> Content;
    /// Position in the release file of the first byte of Content.
    std::int64_t Start = 0;
    /// Length of the whole file as the answer states it.
    std::optional<std::int64_t> TotalLength;
    /// The answer's entity tag exactly as sent.
    std::optional<std::string> ETag;
    /// What holds the connection; lives as long as the download.
    std::shared_ptr<void> Owner;

    bool operator==(const ShelfDownload&) const = default;

    /// Lets go of the body, then of the connection.
    void Dispose() {
        Content.reset();
        Owner.reset();
    }
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
