#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Sicherheit {

/// Protects secrets that stay on this workstation (the database password, the practice key in the
/// workstation settings) so that only the same user of this machine can open them again.
class IGeheimnisschutz {
public:
    virtual ~IGeheimnisschutz() = default;

    /// The protected form of a text. Throws when the text cannot be protected.
    virtual std::string Schuetzen(std::string_view text) const = 0;

    /// The text again; none for none and for everything that cannot be opened here. Never throws for
    /// unreadable input: the caller words what a secret that does not open means.
    virtual std::optional<std::string> Oeffnen(std::optional<std::string_view> geschuetzt) const = 0;
};

} // namespace Ordavin::Kern::Sicherheit
