/*
 * Runs one backup of the database from start to exit code. Ausfuehren reads the access data,
 * connects through the server's socket, writes the archive, clears out old archives, has the
 * server rotate its log, stores the run's state in the database and appends a line to the backup
 * log. The order matters: old archives go only after the new one is written, and success is
 * reported only after everything else. Exceptions from these steps meet in one place, where they
 * become a message for the state, if a database object exists, and for the log.
 */
#include "NaechtlicheSicherung.h"

#include "DatenbankrechnerEinrichtung.h"

#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Plattform/Umaske.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/OwnFile.h>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;
using Datenbank::BsonDokument;
using Datenbank::MongoFehler;

// 24 * 60 hours are 1440 hours, that is 60 days.
constexpr auto AlteProtokolle = std::chrono::hours(24 * 60);

// strftime gives 0 when the text does not fit, and the result is then empty. The longest form used
// here, date and time with seconds, takes 19 of the 40 characters.
std::string Ortszeit(std::chrono::system_clock::time_point zeit, const char* form) {
    const auto t = std::chrono::system_clock::to_time_t(zeit);
    std::tm teile{};
    ::localtime_r(&t, &teile);
    char text[40];
    const auto laenge = std::strftime(text, sizeof text, form, &teile);
    return std::string(text, laenge);
}

// Keeps the nanoseconds of the file time as far as the system clock's own unit can hold them; the
// cast drops the rest.
std::chrono::system_clock::time_point Geaendert(const struct stat& angaben) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(angaben.st_mtim.tv_sec) +
            std::chrono::nanoseconds(angaben.st_mtim.tv_nsec)));
}

// The server's rotated logs: the folder belongs to the server's account, so every entry is looked at
// and removed relative to the opened folder, a link as a link.
void AlteProtokolleLoeschen(const DatenbankrechnerOrte& orte) {
    const Velmora::Core::FileDescriptor ordner(
        ::open(orte.Protokoll().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (ordner.Get() < 0)
        throw std::system_error(errno, std::generic_category(), orte.Protokoll());
    // fdopendir takes over the descriptor it gets and closedir closes it. The copy goes there, so
    // that `ordner` stays open for fstatat and unlinkat.
    const int kopie = ::dup(ordner.Get());
    if (kopie < 0)
        throw std::system_error(errno, std::generic_category(), orte.Protokoll());
    const std::unique_ptr<DIR, int (*)(DIR*)> liste(::fdopendir(kopie), &::closedir);
    // After a failed fdopendir the copy still belongs to this function and must be closed by hand;
    // the unique_ptr does not call closedir on null.
    if (!liste) {
        ::close(kopie);
        throw std::system_error(ENOMEM, std::generic_category(), orte.Protokoll());
    }
    const auto grenze = std::chrono::system_clock::now() - AlteProtokolle;
    // Names are collected first and removed after the loop, so that the folder does not change
    // while readdir walks through it.
    std::vector<std::string> alte;
    while (const dirent* e = ::readdir(liste.get())) {
        const std::string name = e->d_name;
        struct stat angaben {};
        // The dot at the end matters: "mongod.log", the file in use, does not match, while
        // "mongod.log." plus a suffix does. An entry that has vanished meanwhile, a link or a
        // folder is passed over.
        if (!name.starts_with("mongod.log.") ||
            ::fstatat(ordner.Get(), name.c_str(), &angaben, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(angaben.st_mode))
            continue;
        if (Geaendert(angaben) < grenze)
            alte.push_back(name);
    }
    // A log that is already gone counts as deleted. Any other failure ends the loop and leaves the
    // remaining names for a later run.
    for (const auto& name : alte)
        if (::unlinkat(ordner.Get(), name.c_str(), 0) != 0 && errno != ENOENT)
            throw std::system_error(errno, std::generic_category(), name);
}

// A failed server selection counts whatever its code. A socket error counts only when its text
// speaks of a time-out, because the same code also stands for other socket failures.
bool Zeitueberschreitung(const MongoFehler& fehler) {
    if (fehler.Domaene() == MONGOC_ERROR_SERVER_SELECTION)
        return true;
    const std::string_view text = fehler.what();
    return fehler.Domaene() == MONGOC_ERROR_STREAM && fehler.Code() == MONGOC_ERROR_STREAM_SOCKET &&
           (text.find("timeout") != std::string_view::npos ||
            text.find("timed out") != std::string_view::npos);
}

std::string Wartemeldung(std::int32_t port) {
    return "Die Datenbank antwortet nicht (Port " + std::to_string(port) +
           "). Läuft der Dienst „Ordavin Datenbank“?";
}

} // namespace

// Changes only the places; machine key location and waiting time keep their defaults.
int NaechtlicheSicherung::Ausfuehren(const DatenbankrechnerOrte& orte, std::string_view version) {
    Nachtlaufteile teile;
    teile.Orte = orte;
    return Ausfuehren(teile, version);
}

int NaechtlicheSicherung::Ausfuehren(const Nachtlaufteile& teile, std::string_view version) {
    // Archives and log are root's alone, whatever umask started the run.
    const Plattform::Umaske umaske(077);
    // Taken once, so that archive name and stored state carry the same time however long the
    // backup takes: a start at 02:00:05 on 31 January 2025 gives "ordavin-2025-01-31-020005.zip"
    // and the state 2025-01-31, 02:00:05.
    const auto start = std::chrono::system_clock::now();
    const auto& orte = teile.Orte;
    const auto zugang = DatenbankrechnerEinrichtung::ZugangLesen(orte, teile.System);
    // Without access data no connection is possible, so the log is the only place that can tell of
    // this failure.
    if (!zugang) {
        Protokoll(orte, OhneZugang);
        return 1;
    }
    // The administrator's password goes only to the server's own socket, whoever holds the TCP port.
    auto uri = DatenbankrechnerEinrichtung::SockelEinstellungen(orte.Sockel(zugang->Port),
                                                                zugang->AdminBenutzer, zugang->AdminKennwort);
    // Both driver options take whole milliseconds as a 32-bit number; the default of 10 seconds
    // becomes 10000.
    const auto warten = static_cast<std::int32_t>(teile.Wartezeit.count());
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, warten);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, warten);

    // Declared outside the try block, because the failure path below still needs the database.
    // `datenbank` comes after `client` and is therefore destroyed before the connection it was
    // made from.
    std::unique_ptr<Datenbank::MongoVerbindung> client;
    std::optional<Datenbank::MongoDatenbank> datenbank;
    std::string meldung;
    try {
        client = std::make_unique<Datenbank::MongoVerbindung>(uri.get());
        datenbank.emplace(*client, zugang->Datenbankname);
        const std::string name = "ordavin-" + Ortszeit(start, "%Y-%m-%d-%H%M%S") + ".zip";
        const fs::path ziel = fs::path(orte.Sicherungen()) / name;
        const auto inhalt =
            Sicherung::Datensicherung::Sichern(*datenbank, ziel, std::string(version), std::nullopt, {});
        // Runs only when Sichern has not thrown, so a failed backup never costs an older archive.
        const auto geloescht = Sicherung::Datensicherung::Aufraeumen(
            orte.Sicherungen(), DatenbankrechnerOrte::BehalteneSicherungen, "ordavin");
        // A time-out here passes into the handler below and makes the run a failure, although the
        // new archive is already in the folder.
        ProtokollDrehen(*client, orte);
        // Stored before the success line is logged: if the state cannot be written, the log gets a
        // "FEHLER" line instead of "OK".
        Stand(*datenbank, start, true, name, std::nullopt, inhalt.Dokumente());
        Protokoll(orte, Erfolgstext(name, inhalt.Dokumente(), inhalt.Sammlungen.size(), fs::file_size(ziel),
                                    geloescht.size()));
        return 0;
    } catch (const std::exception& fehler) {
        meldung =
            IstZeitueberschreitung(fehler) ? Wartemeldung(zugang->Port) : Datenbank::EigeneMeldung(fehler);
    } catch (...) {
        meldung = "Unerwarteter Fehler: unbekannte Ausnahme";
    }
    // Empty when the connection or the database object could not be made; then only the log line
    // remains.
    if (datenbank) {
        try {
            Stand(*datenbank, start, false, std::nullopt, meldung, 0);
        } catch (...) {
            // A server that did not take the backup does not take its state either; the log tells.
        }
    }
    Protokoll(orte, "FEHLER " + meldung);
    return 1;
}

// Success comes with a file name and no message, failure with a message, no file name and 0
// documents. Date and time are those of the run's start, not of this call.
void NaechtlicheSicherung::Stand(const Datenbank::MongoDatenbank& datenbank,
                                 std::chrono::system_clock::time_point start, bool ok,
                                 const std::optional<std::string>& datei,
                                 const std::optional<std::string>& meldung, std::int64_t dokumente) {
    Sicherung::Sicherungsstand stand;
    stand.Datum = Ortszeit(start, "%Y-%m-%d");
    stand.Uhrzeit = Ortszeit(start, "%H:%M:%S");
    stand.Ok = ok;
    stand.Datei = datei;
    // An empty computer name leaves the field unset instead of storing an empty text.
    if (auto rechner = Plattform::Rechnername(); !rechner.empty())
        stand.Rechner = std::move(rechner);
    stand.Meldung = meldung;
    stand.Dokumente = dokumente;
    Sicherung::Datensicherung::StandSchreiben(datenbank, stand, {});
}

// Wraps the connection in a Senden function, so that the rotation and its error rules live in the
// other overload alone. The lambda holds the connection by reference and is used only during this
// call.
void NaechtlicheSicherung::ProtokollDrehen(const Datenbank::MongoVerbindung& client,
                                           const DatenbankrechnerOrte& orte) {
    ProtokollDrehen([&client](std::string_view datenbank,
                              const BsonDokument& befehl) { client.Befehl(datenbank, befehl, {}); },
                    orte);
}

void NaechtlicheSicherung::ProtokollDrehen(const Senden& senden, const DatenbankrechnerOrte& orte) {
    BsonDokument befehl;
    BSON_APPEND_INT32(befehl.get(), "logRotate", 1);
    try {
        // Deleting comes second: when the command throws, AlteProtokolleLoeschen is skipped and
        // the old logs stay.
        senden("admin", befehl);
        AlteProtokolleLoeschen(orte);
    } catch (const MongoFehler& fehler) {
        // A server that refuses or drops the command keeps its old logs; only a silent server counts.
        if (Zeitueberschreitung(fehler))
            throw;
    } catch (const std::system_error&) {
        // An old log that cannot be deleted now goes with a later night.
    }
}

// Stamped with the time of writing, not the start of the run. A folder that cannot be created
// shows up as a failed open, and the line is then dropped without an exception, so that the exit
// code still reaches the caller.
void NaechtlicheSicherung::Protokoll(const DatenbankrechnerOrte& orte, std::string_view text) {
    std::error_code ignoriert;
    fs::create_directories(orte.Sicherungen(), ignoriert);
    const std::string zeile =
        Ortszeit(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S") + " " + std::string(text) + "\r\n";
    const auto datei = Velmora::Core::OpenOwnFile(orte.Sicherungsprotokoll(), O_WRONLY | O_APPEND, 0600);
    if (datei.Get() < 0)
        return;
    // One write per line, so that lines of two runs never mix.
    [[maybe_unused]] const auto geschrieben = ::write(datei.Get(), zeile.data(), zeile.size());
}

// The size is divided without rounding: 2500 bytes give "2 KB" and anything below 1024 gives "0
// KB". The part about deleted archives appears only when there were some.
std::string NaechtlicheSicherung::Erfolgstext(std::string_view datei, std::int64_t dokumente,
                                              std::size_t sammlungen, std::uintmax_t groesse,
                                              std::size_t geloescht) {
    std::string text = "OK " + std::string(datei) + ": " + std::to_string(dokumente) + " Einträge in " +
                       std::to_string(sammlungen) + " Sammlungen, " + std::to_string(groesse / 1024) + " KB";
    if (geloescht > 0)
        text += ", " + std::to_string(geloescht) + " alte gelöscht";
    return text;
}

// Follows the chain of nested exceptions inwards: rethrow_if_nested throws the inner one, which is
// caught and examined by the same function. It does nothing when no exception is nested, and the
// answer is then false. A time-out wrapped in two other exceptions is found on the third call.
bool NaechtlicheSicherung::IstZeitueberschreitung(const std::exception& fehler) {
    if (const auto* mongo = dynamic_cast<const MongoFehler*>(&fehler); mongo && Zeitueberschreitung(*mongo))
        return true;
    try {
        std::rethrow_if_nested(fehler);
    } catch (const std::exception& innen) {
        return IstZeitueberschreitung(innen);
    } catch (...) {
        // A cause that is no exception is no time-out.
    }
    return false;
}

} // namespace Ordavin::Kern::Datenbankrechner
