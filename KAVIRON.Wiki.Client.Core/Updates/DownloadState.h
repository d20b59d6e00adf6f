#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// What is known of a partial download of a release, kept beside its part file.
struct DownloadState {
    std::string Code;
    std::int32_t Number = 0;
    std::string Sha256;
    std::int64_t Size = 0;
    std::optional<std::string> ETag;

    bool operator==(const DownloadState&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Updates::DownloadState> {
    using S = KAVIRON::Wiki::Client::Core::Updates::DownloadState;
    static constexpr std::string_view Name = "DownloadState";
    static constexpr auto Members =
        std::tuple{Member("Code", &S::Code), Member("Number", &S::Number), Member("Sha256", &S::Sha256),
                   Member("Size", &S::Size), Member("ETag", &S::ETag)};
};

} // namespace Velmora::Core
