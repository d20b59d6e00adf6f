#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Names {

/// The names that a template reads: a name key ("lat", "name:de") gives the name in display form, or
/// none where there is none.
class INameValues {
public:
    virtual ~INameValues() = default;
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
};

} // namespace KAVIRON::Wiki::Contracts::Names
