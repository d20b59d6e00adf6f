#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Setup {

/// A font that Ordavin's prescriptions need: its name for the user, the Debian package that brings it,
/// and the fontconfig pattern that finds it (a family, or ":lang=zh" for any Chinese font).
struct Schrift {
    std::string Name;
    std::string Paket;
    std::string Muster;
    bool operator==(const Schrift&) const = default;
};

/// The fonts of the layouts' font table (Liberation, Carlito, Caladea), a Chinese and an emoji font.
const std::vector<Schrift>& BenoetigteSchriften();

/// Those of `BenoetigteSchriften` that fontconfig does not find; with `konfiguration`, in the fonts
/// that this fontconfig file names instead of the machine's.
std::vector<Schrift> FehlendeSchriften(const std::optional<std::filesystem::path>& konfiguration = {});

/// The message that names the missing fonts and the command that installs them; none when none is
/// missing.
std::optional<std::string> Schriftenhinweis(const std::vector<Schrift>& fehlend);

} // namespace Ordavin::Setup
