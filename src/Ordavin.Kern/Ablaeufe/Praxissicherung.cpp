#include "Praxissicherung.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <Ordavin.Kern/Sicherung/SicherungsFehler.h>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace Ordavin::Kern::Ablaeufe {
namespace {

namespace fs = std::filesystem;
using Sicherung::Datensicherung;

// The folder of the safety backups before a restore. They hold the whole practice database, so only
// this user may enter it.
void SicherungsordnerAnlegen(const fs::path& ordner) {
    fs::create_directories(ordner.parent_path());
    if (::mkdir(ordner.c_str(), 0700) == 0)
        ::chmod(ordner.c_str(), 0700);
    else if (errno != EEXIST)
        throw fs::filesystem_error("Ordner anlegen", ordner, std::error_code(errno, std::generic_category()));
}

} // namespace

Praxissicherung::Praxissicherung(std::shared_ptr<const Datenbank::Datenbank> db) : m_db(std::move(db)) {}

std::optional<Sicherung::Sicherungsstand> Praxissicherung::Stand() const {
    return Datensicherung::StandLesen(Datenbank::MongoDatenbank(m_db->Verbindung(), m_db->Db()), {});
}

std::optional<std::string> Praxissicherung::UnterbrochenesZurueckspielenBeenden() const {
    auto bericht = Datensicherung::UnterbrochenesZurueckspielenBeenden(
        Datenbank::MongoDatenbank(m_db->Verbindung(), m_db->Db()), {});
    if (bericht) {
        // Collections that a finished restore brought have none of the program's indexes yet.
        try {
            m_db->Einrichten({});
        } catch (...) {
            // The next check of the connection sets them up.
        }
    }
    return bericht;
}

Sicherung::SicherungsInhalt Praxissicherung::Sichern(const fs::path& datei,
                                                     const std::optional<std::string>& version,
                                                     const std::string& rechner) const {
    return Datensicherung::Sichern(Datenbank::MongoDatenbank(m_db->Verbindung(), m_db->Db()), datei, version,
                                   rechner, {});
}

Sicherung::SicherungsInhalt Praxissicherung::Lesen(const fs::path& datei) {
    return Datensicherung::Lesen(datei);
}

void Praxissicherung::Vorsichern(const fs::path& vorher, const std::optional<std::string>& version,
                                 const std::string& rechner, std::optional<std::string>& bericht) const {
    const Datenbank::MongoDatenbank db(m_db->Verbindung(), m_db->Db());
    // Finished or undone before the current state is saved, so that the safety backup holds no half of it.
    bericht = Datensicherung::UnterbrochenesZurueckspielenBeenden(db, {});
    SicherungsordnerAnlegen(vorher.parent_path());
    Datensicherung::Sichern(db, vorher, version, rechner, {});
}

void Praxissicherung::Zurueckspielen(const fs::path& datei) const {
    Datensicherung::Zurueckspielen(Datenbank::MongoDatenbank(m_db->Verbindung(), m_db->Db()), datei, {}, {});
    m_db->Einrichten({});
}

Ablauffehler Praxissicherung::Sicherungsfehler(std::exception_ptr fehler) {
    return {Ablaufschritt::Sichern, "Die Sicherung ging nicht (" + Datenbank::Fehlertext(fehler) + ")."};
}

Ablauffehler Praxissicherung::Zurueckspielfehler(std::exception_ptr fehler, const fs::path& ordner) {
    try {
        std::rethrow_exception(fehler);
    } catch (const Sicherung::SicherungsFehler& eigener) {
        return {Ablaufschritt::Zurueckspielen, eigener.what()};
    } catch (...) {
        // Any other failure is named by its cause below.
    }
    return {Ablaufschritt::Zurueckspielen, "Das Zurückspielen ging nicht (" + Datenbank::Fehlertext(fehler) +
                                               "). Der vorherige Stand liegt unter „" + ordner.string() +
                                               "“."};
}

} // namespace Ordavin::Kern::Ablaeufe
