#pragma once

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>

namespace Ordavin::Kern::Sicherheit {

/// How a workstation's practice key compares with the practice's.
enum class PraxisschluesselStand : std::int32_t { Passt = 0, NochKeiner = 1, Fehlt = 2, Anderer = 3 };

/// This workstation's key is missing or is not the practice's; the message tells the user what to do.
class PraxisschluesselFehler : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Reconciles a workstation's practice key with the check value in the database.
class PraxisschluesselAbgleich {
public:
    static PraxisschluesselStand Stand(const Datenbank::Datenbank& datenbank,
                                       const std::optional<std::string>& schluessel, std::stop_token stop);

    /// The key in force and whether this call created it (the practice's first key). Throws
    /// PraxisschluesselFehler when the workstation has no key or another one than the practice.
    static std::pair<std::string, bool> Sicherstellen(const Datenbank::Datenbank& datenbank,
                                                      const std::optional<std::string>& schluessel,
                                                      const std::string& arbeitsplatz, std::stop_token stop);

    /// Makes a new key the practice's, unconditionally: the last of two concurrent replacements wins.
    static std::string Ersetzen(const Datenbank::Datenbank& datenbank, const std::string& arbeitsplatz,
                                std::stop_token stop);

    static const std::string FehltMeldung;
    static const std::string AndererMeldung;
};

} // namespace Ordavin::Kern::Sicherheit
