#pragma once

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// One installed release of a shelf, as "installed.json" lists it.
struct InstalledShelf {
    std::string Code;
    std::int32_t Number = 0;
    /// Informative: the file follows from code and number.
    std::string FileName;
    std::int64_t Size = 0;
    /// 64 lower-case hexadecimal digits.
    std::optional<std::string> Sha256;
    /// The release's manifest as JSON text, when it came through the shelf updater.
    std::optional<std::string> ManifestJson;
    /// The signature delivered with that manifest.
    std::optional<std::string> Signature;
    Contracts::DateTime InstalledAt;

    bool operator==(const InstalledShelf&) const = default;
};

/// The content of "installed.json".
struct InstalledShelvesFile {
    std::vector<InstalledShelf> Shelves;

    bool operator==(const InstalledShelvesFile&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Regale::InstalledShelf> {
    using S = KAVIRON::Wiki::Client::Core::Regale::InstalledShelf;
    static constexpr std::string_view Name = "InstalledShelf";
    static constexpr auto Members = std::tuple{
        Member("Code", &S::Code),           Member("Number", &S::Number),
        Member("FileName", &S::FileName),   Member("Size", &S::Size),
        Member("Sha256", &S::Sha256),       Member("ManifestJson", &S::ManifestJson),
        Member("Signature", &S::Signature), Member("InstalledAt", &S::InstalledAt),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Regale::InstalledShelvesFile> {
    using F = KAVIRON::Wiki::Client::Core::Regale::InstalledShelvesFile;
    static constexpr std::string_view Name = "InstalledShelvesFile";
    static constexpr auto Members = std::tuple{Member("Shelves", &F::Shelves)};
};

} // namespace Velmora::Core
