#pragma once

#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>
#include <tuple>

namespace KAVIRON::Wiki::Client::Core::Options {

/// The content of the client settings file "einstellungen.json": text values by exact keys.
struct SettingsFile {
    Contracts::TextMap<std::optional<std::string>> Values;

    bool operator==(const SettingsFile&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Options

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Options::SettingsFile> {
    using F = KAVIRON::Wiki::Client::Core::Options::SettingsFile;
    static constexpr std::string_view Name = "SettingsFile";
    static constexpr auto Members = std::tuple{Member("Values", &F::Values)};
};

} // namespace Velmora::Core
