#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {

/// What one system command left behind.
struct Befehlsergebnis {
    /// Standard output, then standard error, trimmed.
    std::string Ausgabe;
    /// -1 when the command was stopped at its time limit.
    std::int32_t Exitcode = 0;

    bool operator==(const Befehlsergebnis&) const = default;
};

/// Runs one of the system's administration commands (systemctl, useradd, chown, chmod, nft, …) for the
/// set-up and the removal of the database machine. Tests put a recorder in its place.
class ISystembefehle {
public:
    virtual ~ISystembefehle() = default;

    /// `programm` is a bare name of the system's folders or a full path; each argument reaches the
    /// command as it is. Throws DatenbankrechnerFehler when the command does not start.
    virtual Befehlsergebnis Ausfuehren(std::string_view programm,
                                       const std::vector<std::string>& argumente) = 0;
};

} // namespace Ordavin::Kern::Datenbankrechner
