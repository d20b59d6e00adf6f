#pragma once

#include <filesystem>

namespace Ordavin::Kern::Plattform {

/// The places of the system's own set-up that the database machine writes into. Tests point them at
/// a temporary folder so that no test ever changes the machine.
struct Systemorte {
    /// Where systemd looks for units an administrator installed.
    std::filesystem::path Unitordner;
    /// The key file of the machine scope of `Datenschutz`.
    std::filesystem::path Rechnerschluessel;

    bool operator==(const Systemorte&) const = default;

    /// "/etc/systemd/system" and the machine key of `Datenschutz`; when "ORDAVIN_TESTORDNER" is set,
    /// the units folder moves into it as "Systemd" like every known folder. Read anew at every call.
    static Systemorte Standard();
};

} // namespace Ordavin::Kern::Plattform
