#pragma once

#include <filesystem>

namespace KAVIRON::Wiki::Client::Core::Options {

/// The client's own settings, kept in the settings file (a SettingsFile as JSON). Nothing in the
/// program reads or writes a setting yet; the store fixes the file's place.
class IClientSettingsStore {
public:
    virtual ~IClientSettingsStore() = default;
    /// The settings file.
    virtual const std::filesystem::path& Path() const = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Options
