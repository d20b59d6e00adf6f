#pragma once

#include "IGeheimnisschutz.h"

#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <filesystem>
#include <string_view>

namespace Ordavin::Kern::Sicherheit {

/// Protects secrets for the current user with the platform's data protection in user scope and a fixed
/// entropy. The protected text is "dpapi:" followed by the standard Base64 of the protected blob; the
/// prefix is kept as it is because stored settings files carry it.
class DpapiSchutz final : public IGeheimnisschutz {
public:
    static constexpr std::string_view Praefix = "dpapi:";

    /// `schluesseldatei` is the user's key file of the data protection.
    explicit DpapiSchutz(std::filesystem::path schluesseldatei);

    /// Throws Plattform::DatenschutzFehler when the key file cannot be made or read.
    std::string Schuetzen(std::string_view text) const override;
    std::optional<std::string> Oeffnen(std::optional<std::string_view> geschuetzt) const override;

private:
    Plattform::Datenschutz datenschutz_;
};

} // namespace Ordavin::Kern::Sicherheit
