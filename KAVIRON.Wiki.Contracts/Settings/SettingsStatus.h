#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Settings {

/// The entry status of catalog entries.
class SettingsStatus {
public:
    static constexpr std::string_view Active = "active";
    static constexpr std::string_view Deleted = "deleted";
    static constexpr std::string_view Archived = "archived";

    /// "active" and "deleted" as they are; every other text, none and the empty text included, is
    /// "archived". The comparison is exact.
    static std::string Of(std::optional<std::string_view> text) {
        if (text == Active || text == Deleted)
            return std::string(*text);
        return std::string(Archived);
    }
};

} // namespace KAVIRON::Wiki::Contracts::Settings
