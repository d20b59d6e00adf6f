#pragma once

#include "Ablauffehler.h"

#include <Ordavin.Kern/Sicherung/SicherungsInhalt.h>
#include <Ordavin.Kern/Sicherung/Sicherungsstand.h>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Ordavin::Kern::Datenbank {
class Datenbank;
}

namespace Ordavin::Kern::Ablaeufe {

/// Backing up the practice database into a file the user chose and restoring one, from the settings
/// page. Each call but the failures runs on the thread pool and throws what its step throws; the page
/// shows a failure through `Sicherungsfehler` or `Zurueckspielfehler`.
class Praxissicherung {
public:
    explicit Praxissicherung(std::shared_ptr<const Datenbank::Datenbank> db);

    /// The state of the last nightly backup, or none when no run stored one.
    std::optional<Sicherung::Sicherungsstand> Stand() const;
    /// Finishes or undoes a restore whose program died halfway and says in German what was done; none when
    /// none was left behind.
    std::optional<std::string> UnterbrochenesZurueckspielenBeenden() const;
    Sicherung::SicherungsInhalt Sichern(const std::filesystem::path& datei,
                                        const std::optional<std::string>& version,
                                        const std::string& rechner) const;

    /// The checked manifest of a backup file, for the question before restoring it.
    static Sicherung::SicherungsInhalt Lesen(const std::filesystem::path& datei);
    /// Before a restore: finishes a restore left halfway, then saves the current state to `vorher` in the
    /// folder of safety backups, so that the restore can be undone. `bericht` gets the report of the one
    /// left halfway as soon as it is known, also when saving then fails.
    void Vorsichern(const std::filesystem::path& vorher, const std::optional<std::string>& version,
                    const std::string& rechner, std::optional<std::string>& bericht) const;
    void Zurueckspielen(const std::filesystem::path& datei) const;

    static Ablauffehler Sicherungsfehler(std::exception_ptr fehler);
    /// `ordner` is the folder of the safety backups, which the text names.
    static Ablauffehler Zurueckspielfehler(std::exception_ptr fehler, const std::filesystem::path& ordner);

private:
    std::shared_ptr<const Datenbank::Datenbank> m_db;
};

} // namespace Ordavin::Kern::Ablaeufe
