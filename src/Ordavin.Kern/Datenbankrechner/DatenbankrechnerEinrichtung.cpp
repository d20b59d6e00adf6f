/*
 * Sets up or removes the database service of a Linux computer as a sequence of named steps that
 * drive systemd, the firewalls, file ownership and the server's accounts. Ausfuehren checks for
 * root, picks the path and turns an exception from a step into a result with the steps so far. The
 * set-up steps note the former state in vorher_ before they change units, files or firewall rules,
 * and Zuruecknehmen plays that record back after a failure; a removal notes nothing. The order
 * carries the protection: the server first runs on its Unix socket alone, gets its accounts there,
 * and opens its TCP port after the firewall rules stand.
 */
#include "DatenbankrechnerEinrichtung.h"

#include "DatenbankrechnerFehler.h"
#include "MongoProgramm.h"
#include "Protokollende.h"

#include <Ordavin.Kern/Datenbank/BsonDokument.h>
#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Plattform/Netzwerk.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Plattform/Umaske.h>
#include <Ordavin.Kern/Sicherung/SicherungsFehler.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Base64.h>
#include <Velmora.Core/FolderAt.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/Paket/Installation.h>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;
using Datenbank::BsonDokument;
using Datenbank::EigeneMeldung;
using Datenbank::MongoFehler;
using Plattform::Umaske;
using namespace std::chrono_literals;

// The pause between looks at the socket, the TCP port and the backup folder. Wiederholen sleeps
// for the separate pause held in teile_.
constexpr auto Wiederholpause = 500ms;
const std::string Dienst(DatenbankrechnerOrte::Dienstname);
const std::string Konto(DatenbankrechnerOrte::Konto);
// Owner and group for chown. Both halves carry the same name because useradd runs with
// --user-group, which makes a group named like the account.
const std::string DienstKonto = Konto + ":" + Konto;
// Root owns and the service account's group may read: the pattern for the program folder and the
// configuration, which the server must not be able to change.
const std::string RootDienst = "root:" + Konto;
// The mark by which UfwRegeln finds the rules of an earlier run. With another text here, rules
// already added on a computer would no longer be recognised and would stay behind.
constexpr std::string_view UfwKommentar = "Ordavin Datenbank";

const std::string FremdeBenutzer =
    "Die Datenbank auf diesem Rechner hat schon Benutzer, aber ihr Zugang fehlt (zugang.dat). Bitte den "
    "Support anrufen – die Daten bleiben unverändert.";

// Asks the system anew at each call, since OrdnerAnlegen may create the account in the middle of a
// run. None stands for a missing entry as well as for a failed lookup.
std::optional<std::uint32_t> KontoDa() {
    const auto* eintrag = ::getpwnam(Konto.c_str());
    return eintrag ? std::optional<std::uint32_t>(eintrag->pw_uid) : std::nullopt;
}

constexpr std::string_view FremdenBeenden =
    "Bitte dieses Programm beenden und die Einrichtung noch einmal starten.";

// Added by PraxisnetzOeffnen just when no service existed before the run. An earlier service may
// be started again by Zuruecknehmen, and then this sentence would be wrong.
const std::string FirewallAngehalten =
    " Der Datenbankdienst ist angehalten, damit er nicht ungeschützt im Netz erreichbar ist. Bitte den "
    "Support anrufen.";

// Falls back to the number for an account without an entry, so 1234 becomes "1234" and the message
// still names someone.
std::string Kontoname(std::uint32_t konto) {
    if (const auto* eintrag = ::getpwuid(konto))
        return eintrag->pw_name;
    return std::to_string(konto);
}

// One look at the server's socket: the folder and the socket belong to an account the set-up trusts,
// and so does the process that accepts (the kernel's peer credentials).
bool SockelVersuch(const std::string& wurzel, const std::string& ordner, const std::string& sockel,
                   const std::function<bool(std::uint32_t)>& erlaubt) {
    // lstat does not follow links, so a link in place of either folder fails the directory test. A
    // folder that its group or others may write is refused too, because they could exchange the
    // socket in it: mode 0750 passes, while 0770 leaves the group's write bit set and fails.
    for (const auto* pfad : {&wurzel, &ordner}) {
        struct stat angaben {};
        if (::lstat(pfad->c_str(), &angaben) != 0 || !S_ISDIR(angaben.st_mode) || !erlaubt(angaben.st_uid) ||
            (angaben.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
    }
    struct stat angaben {};
    if (::lstat(sockel.c_str(), &angaben) != 0 || !S_ISSOCK(angaben.st_mode) || !erlaubt(angaben.st_uid))
        return false;
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    // Copies the closing null byte as well. SockelAntwortet has already refused paths that would
    // not fit: Linux has 108 bytes here, so 107 characters are the longest path.
    std::memcpy(adresse.sun_path, sockel.c_str(), sockel.size() + 1);
    // Without blocking, a server whose queue is full makes connect fail at once instead of holding
    // up the caller; that counts as a failed look and SockelAntwortet tries again.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    // Closes the descriptor on each of the returns below.
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0)
        return false;
    ucred gegenueber{};
    socklen_t laenge = sizeof gegenueber;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &gegenueber, &laenge) != 0)
        return false;
    // The owner of the socket file says who created it, this uid says who listens behind it; both
    // have to pass.
    return erlaubt(gegenueber.uid);
}

// Every byte that is not unreserved in a URI, as %XX: a socket path is the host of the client's URI.
std::string Prozentkodiert(std::string_view text) {
    static constexpr char Ziffern[] = "0123456789ABCDEF";
    std::string ergebnis;
    for (const char c : text) {
        // A plain char may be negative for bytes above 127, which isalnum does not accept and
        // which would give a wrong index into Ziffern. With the cast, "/" (0x2F) becomes "%2F" and
        // the two UTF-8 bytes of "ö" become "%C3%B6".
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
            ergebnis += c;
        } else {
            ergebnis += '%';
            ergebnis += Ziffern[b >> 4];
            ergebnis += Ziffern[b & 0xF];
        }
    }
    return ergebnis;
}

// The server refuses a login as a client error of the driver, not as the server's code 18.
bool AnmeldungAbgelehnt(const MongoFehler& fehler) {
    // Domain and code are compared together, because the driver's codes have a meaning only within
    // their domain.
    return (fehler.Domaene() == MONGOC_ERROR_CLIENT && fehler.Code() == MONGOC_ERROR_CLIENT_AUTHENTICATE) ||
           (fehler.Domaene() == MONGOC_ERROR_SERVER && fehler.Code() == 18);
}

// Wider than AnmeldungAbgelehnt: these further server codes are also taken as a sign that accounts
// exist. BenutzerEinrichten then reports FremdeBenutzer instead of the driver's raw message.
bool SchonBenutzer(const MongoFehler& fehler) {
    return AnmeldungAbgelehnt(fehler) ||
           (fehler.Domaene() == MONGOC_ERROR_SERVER && (fehler.Code() == 13 || fehler.Code() == 51003));
}

// One entry of the "roles" list in createUser. A string_view need not end in a null byte, but the
// macro measures its value with strlen, hence the temporary strings.
BsonDokument Rolle(std::string_view rolle, std::string_view datenbank) {
    BsonDokument dokument;
    BSON_APPEND_UTF8(dokument.get(), "role", std::string(rolle).c_str());
    BSON_APPEND_UTF8(dokument.get(), "db", std::string(datenbank).c_str());
    return dokument;
}

BsonDokument NeuerBenutzer(const std::string& name, const std::string& kennwort,
                           const std::vector<BsonDokument>& rollen) {
    BsonDokument befehl;
    // The command's name has to be the first field of the document, since the server reads the
    // command from there.
    BSON_APPEND_UTF8(befehl.get(), "createUser", name.c_str());
    BSON_APPEND_UTF8(befehl.get(), "pwd", kennwort.c_str());
    bson_t liste;
    // A BSON array is a document with the keys "0", "1" and so on, which is why the index is
    // turned into text. Until bson_append_array_end runs, liste is an open part of befehl, and
    // nothing else may be appended to befehl.
    BSON_APPEND_ARRAY_BEGIN(befehl.get(), "roles", &liste);
    for (std::size_t i = 0; i < rollen.size(); ++i)
        BSON_APPEND_DOCUMENT(&liste, std::to_string(i).c_str(), rollen[i].get());
    bson_append_array_end(befehl.get(), &liste);
    return befehl;
}

BsonDokument Befehl(const char* name, std::string_view wert) {
    BsonDokument befehl;
    BSON_APPEND_UTF8(befehl.get(), name, std::string(wert).c_str());
    return befehl;
}

// Each part of the accounts' set-up has a client of its own, closed at the end of that part.
BsonDokument AufAdmin(const std::string& sockel, const std::optional<std::string>& benutzer,
                      const std::optional<std::string>& kennwort, const BsonDokument& befehl,
                      const std::stop_token& stop) {
    // Without a user the client sends no login, which is how the first account gets created; with
    // one it logs in as that user. A client keeps its identity, so a change from one to the other
    // needs a new client.
    const auto uri = DatenbankrechnerEinrichtung::SockelEinstellungen(sockel, benutzer, kennwort);
    const Datenbank::MongoVerbindung verbindung(uri.get());
    return verbindung.Befehl("admin", befehl, stop);
}

// A reply without a "users" array counts as no user as well; BenutzerEinrichten then goes on to
// create the account.
bool OhneBenutzer(const BsonDokument& antwort) {
    bson_iter_t it;
    bson_iter_t liste;
    if (!bson_iter_init_find(&it, antwort.get(), "users") || !BSON_ITER_HOLDS_ARRAY(&it) ||
        !bson_iter_recurse(&it, &liste))
        return true;
    return !bson_iter_next(&liste);
}

void Schreiben(const fs::path& datei, std::string_view text, unsigned modus) {
    Velmora::Core::WriteFileAtomically(datei, text, ".tmp", modus);
}

// A link in the folder's place is removed, never followed; then the folder is made.
void OrdnerOhneVerknuepfung(const fs::path& ordner) {
    if (DatenbankrechnerEinrichtung::IstVerknuepfung(ordner))
        fs::remove(ordner);
    // A folder that already exists is kept with its contents, so a repeated set-up finds its data
    // again. The parent must exist, because this call makes a single level.
    fs::create_directory(ordner);
}

// A link of the version folder stays a link when it points to a neighbour inside; any other is
// copied as what it points to, so that the copy depends on nothing the practice's users can change.
bool InnererVerweis(const fs::path& ziel) {
    // Judged by the text of the link alone: "libx.so.3" stays a link, "/usr/lib/libx.so.3" and
    // "../libx.so.3" do not. A detour such as "a/../b" is also refused, although it ends inside.
    if (ziel.is_absolute())
        return false;
    for (const auto& teil : ziel)
        if (teil == "..")
            return false;
    return true;
}

void OrdnerKopieren(const fs::path& quelle, const fs::path& ziel, const fs::path& ausser) {
    // The iterator yields a folder before its contents, so the parent of each copied entry is
    // already there. It does not descend into linked folders by default.
    for (auto it = fs::recursive_directory_iterator(quelle); it != fs::recursive_directory_iterator(); ++it) {
        const auto relativ = it->path().lexically_relative(quelle);
        // This is the program itself, which SicherungsprogrammKopieren copies afterwards under the
        // name the backup unit uses. The comparison works on the path relative to the source
        // folder.
        if (relativ == ausser)
            continue;
        const auto neu = ziel / relativ;
        // Asks about the entry itself. A plain status would follow links, and the branch for links
        // would never be reached.
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            const auto verweis = fs::read_symlink(it->path());
            if (InnererVerweis(verweis))
                fs::create_symlink(verweis, neu);
            else if (fs::is_regular_file(it->path()))
                fs::copy_file(it->path(), neu);
        } else if (fs::is_directory(status)) {
            fs::create_directory(neu);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(it->path(), neu);
        } else {
            // Sockets, pipes and devices have no content to copy.
            continue;
        }
        // fs::permissions follows links, so for a kept link it would act on the target, which may
        // not be copied yet; the target loses its write bits on its own turn.
        if (!fs::is_symlink(fs::symlink_status(neu)))
            fs::permissions(neu, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    }
}

// The time of a log line's "yyyy-MM-dd HH:mm:ss", local.
std::optional<std::chrono::system_clock::time_point> Zeitstempel(std::string_view zeile) {
    // A "d" stands for one digit, other characters must match exactly. Text behind the 19
    // characters does not matter here.
    constexpr std::string_view Form = "dddd-dd-dd dd:dd:dd";
    if (zeile.size() < Form.size())
        return std::nullopt;
    for (std::size_t i = 0; i < Form.size(); ++i)
        if (Form[i] == 'd' ? (zeile[i] < '0' || zeile[i] > '9') : zeile[i] != Form[i])
            return std::nullopt;
    const auto zahl = [&](std::size_t von, std::size_t laenge) {
        int wert = 0;
        for (std::size_t i = von; i < von + laenge; ++i)
            wert = wert * 10 + (zeile[i] - '0');
        return wert;
    };
    std::tm teile{};
    // tm counts years from 1900 and months from 0: the digits "2000" give 100 and the month "04"
    // gives 3.
    teile.tm_year = zahl(0, 4) - 1900;
    teile.tm_mon = zahl(5, 2) - 1;
    teile.tm_mday = zahl(8, 2);
    teile.tm_hour = zahl(11, 2);
    teile.tm_min = zahl(14, 2);
    teile.tm_sec = zahl(17, 2);
    // A negative value lets mktime find out whether summer time applies; with 0, a summer time
    // stamp would come out an hour off.
    teile.tm_isdst = -1;
    // mktime rewrites its argument, so the input is kept for the comparison. The hour is not
    // compared, because mktime may shift a time in the gap at the change to summer time; an hour
    // of 24 is still refused, since it moves the day on.
    const std::tm eingabe = teile;
    const auto zeit = std::mktime(&teile);
    // mktime moves impossible dates (the 31st of April) on; such a text is no time stamp.
    if (zeit == static_cast<std::time_t>(-1) || teile.tm_mday != eingabe.tm_mday ||
        teile.tm_mon != eingabe.tm_mon || teile.tm_min != eingabe.tm_min || teile.tm_sec != eingabe.tm_sec)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(zeit);
}

// A folder that is missing or cannot be read gives false rather than an exception, so
// SicherungAusprobieren keeps waiting until its own deadline.
bool HatNeueSicherung(const fs::path& ordner, std::chrono::system_clock::time_point start) {
    std::error_code kein;
    for (fs::directory_iterator it(ordner, kein), ende; !kein && it != ende; it.increment(kein)) {
        const auto name = it->path().filename().string();
        if (!name.starts_with("ordavin-") || !name.ends_with(".zip") || !it->is_regular_file(kein))
            continue;
        // st_mtim counts from the same epoch as system_clock and can be compared with start
        // directly, whereas the time from fs::last_write_time belongs to a clock of its own.
        struct stat angaben {};
        if (::stat(it->path().c_str(), &angaben) != 0)
            continue;
        const auto geaendert = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(angaben.st_mtim.tv_sec) +
                std::chrono::nanoseconds(angaben.st_mtim.tv_nsec)));
        if (geaendert >= start)
            return true;
    }
    return false;
}

// One attempt; none when it should be tried again.
std::optional<bool> Verbinden(std::int32_t port, std::chrono::milliseconds grenze) {
    // The result is true or none, never false: an open port gives true, a refusal, an unreachable
    // host or a timeout gives none, and an unexpected error throws, since trying again would not
    // help.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(static_cast<std::uint16_t>(port));
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fehler = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0)
        return true;
    fehler = errno;
    if (fehler == EINPROGRESS) {
        pollfd warten{fd, POLLOUT, 0};
        // At least 1 ms: a time of 0 would return at once, and a negative one would wait without
        // limit.
        const int bereit = ::poll(&warten, 1, static_cast<int>(std::max<std::int64_t>(grenze.count(), 1)));
        if (bereit < 0)
            throw std::system_error(errno, std::generic_category(), "poll");
        if (bereit == 0)
            return std::nullopt;
        // poll reports the socket as ready for a failed connect too. Whether it succeeded stands
        // in SO_ERROR, where 0 means connected.
        socklen_t laenge = sizeof fehler;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &fehler, &laenge) != 0)
            throw std::system_error(errno, std::generic_category(), "getsockopt");
        if (fehler == 0)
            return true;
    }
    if (fehler == ECONNREFUSED || fehler == ENETUNREACH || fehler == EHOSTUNREACH || fehler == ETIMEDOUT ||
        fehler == ECONNRESET || fehler == EINTR)
        return std::nullopt;
    throw std::system_error(fehler, std::generic_category(), "connect");
}

std::vector<std::string> Zeilen(std::string_view text) {
    // Drops empty lines and the "\r" of Windows line ends: "a\r\n\nb" gives "a" and "b". A last
    // line without "\n" counts as well, since std::min replaces npos by the end of the text.
    std::vector<std::string> zeilen;
    std::size_t von = 0;
    while (von < text.size()) {
        const auto bis = std::min(text.find('\n', von), text.size());
        auto zeile = text.substr(von, bis - von);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        if (!zeile.empty())
            zeilen.emplace_back(zeile);
        von = bis + 1;
    }
    return zeilen;
}

// The earlier run's ufw rules of the server, in the form "ufw show added" lists them.
std::vector<std::vector<std::string>> UfwRegeln(std::string_view ausgabe) {
    // Builds the arguments that delete each rule. A line "ufw allow proto tcp ... port 27018
    // comment 'Ordavin Datenbank'" loses the leading "ufw " (4 characters) and the comment, and
    // becomes {"delete", "allow", "proto", "tcp", ..., "port", "27018"}. The comment must be cut
    // off before the split, because it contains a blank.
    const std::string ende = " comment '" + std::string(UfwKommentar) + "'";
    std::vector<std::vector<std::string>> regeln;
    for (const auto& zeile : Zeilen(ausgabe)) {
        if (!zeile.starts_with("ufw allow ") || !zeile.ends_with(ende))
            continue;
        std::vector<std::string> argumente{"delete"};
        std::istringstream woerter(zeile.substr(4, zeile.size() - 4 - ende.size()));
        for (std::string wort; woerter >> wort;)
            argumente.push_back(wort);
        regeln.push_back(std::move(argumente));
    }
    return regeln;
}

// IstUnsereReicheRegel recognises this text by its beginning and end, so both have to change
// together.
std::string ReicheRegel(const std::string& netz, std::int32_t port) {
    return "rule family=\"ipv4\" source address=\"" + netz + "\" port port=\"" + std::to_string(port) +
           "\" protocol=\"tcp\" accept";
}

// The network in the middle is left open, so that rules for a network this computer has since left
// are found as well. The port has to match; a rule for another port is not touched.
bool IstUnsereReicheRegel(std::string_view regel, std::int32_t port) {
    return regel.starts_with("rule family=\"ipv4\" source address=\"") &&
           regel.ends_with("\" port port=\"" + std::to_string(port) + "\" protocol=\"tcp\" accept");
}

} // namespace

// The command runner is borrowed through a pointer and has to outlive the set-up that uses these
// parts.
Einrichtungsteile Einrichtungsteile::FuerDiesenRechner(ISystembefehle& befehle) {
    Einrichtungsteile teile;
    teile.Befehle = &befehle;
    teile.IstAdministrator = &DatenbankrechnerEinrichtung::IstAdministrator;
    teile.Netzkarten = &DatenbankrechnerLage::Karten;
    teile.Dienstkonto = &KontoDa;
    return teile;
}

DatenbankrechnerEinrichtung::DatenbankrechnerEinrichtung(Einrichtungsteile teile) : teile_(std::move(teile)) {
    // The command runner is the one part without a default. The other empty functions are filled
    // with those that ask or change this computer, so the rest of the class can call them without
    // a check.
    if (!teile_.Befehle)
        throw std::invalid_argument("Die Einrichtung braucht einen Läufer der Systembefehle.");
    if (!teile_.IstAdministrator)
        teile_.IstAdministrator = &IstAdministrator;
    if (!teile_.Netzkarten)
        teile_.Netzkarten = &DatenbankrechnerLage::Karten;
    if (!teile_.Dienstkonto)
        teile_.Dienstkonto = &KontoDa;
    if (!teile_.Loeschen)
        teile_.Loeschen = &Velmora::Core::RemoveTree;
}

DatenbankrechnerErgebnis DatenbankrechnerEinrichtung::Ausfuehren(const DatenbankrechnerAuftrag& auftrag,
                                                                 const fs::path& programm) {
    // Clears what an earlier run left, so one object can run several times and Zuruecknehmen does
    // not undo steps of the run before.
    schritte_.clear();
    vorher_ = {};
    dienstDa_ = false;
    try {
        // Inside the try, so that missing rights come back as an ordinary failed result. Nothing
        // is noted in vorher_ yet, so nothing gets undone.
        if (!teile_.IstAdministrator())
            throw DatenbankrechnerFehler(std::string(KeinAdministrator));
        if (auftrag.Aktion == DatenbankrechnerAktion::Entfernen)
            return Entfernen(auftrag.MitDaten);
        return Einrichten(auftrag, programm);
    } catch (const std::exception& fehler) {
        DatenbankrechnerErgebnis ergebnis;
        ergebnis.Schritte = schritte_;
        // These two types carry texts written for the user, which are passed on as they stand;
        // other exceptions get a prefix that marks them as unexpected.
        const bool vorhergesehen = dynamic_cast<const DatenbankrechnerFehler*>(&fehler) != nullptr ||
                                   dynamic_cast<const Sicherung::SicherungsFehler*>(&fehler) != nullptr;
        ergebnis.Fehler =
            vorhergesehen ? std::string(fehler.what()) : "Unerwarteter Fehler: " + EigeneMeldung(fehler);
        // Comes after the message is set, because the way back appends its own outcome to Fehler
        // and may replace the list of steps.
        Zuruecknehmen(ergebnis);
        return ergebnis;
    } catch (...) {
        DatenbankrechnerErgebnis ergebnis;
        ergebnis.Schritte = schritte_;
        ergebnis.Fehler = "Unerwarteter Fehler: unbekannte Ausnahme";
        Zuruecknehmen(ergebnis);
        return ergebnis;
    }
}

DatenbankrechnerErgebnis DatenbankrechnerEinrichtung::Einrichten(const DatenbankrechnerAuftrag& auftrag,
                                                                 const fs::path& programm) {
    // The port of a stored access wins over the job's: with 27018 stored and 27020 in the job, the
    // server stays on 27018. The name of the socket depends on the port too.
    const auto alt = ZugangLesen(teile_.Orte, teile_.System);
    const bool dienstDa = DatenbankrechnerLage::DienstVorhanden(teile_.System);
    const std::int32_t port = alt ? alt->Port : auftrag.Port;
    // Checked before the first step, while nothing has changed. Ports below 1024 are reserved for
    // privileged processes, and the server runs under its own account.
    if (port < 1024 || port > 65535)
        throw DatenbankrechnerFehler("Port " + std::to_string(port) +
                                     " geht nicht. Bitte einen Port zwischen 1024 und 65535 wählen.");
    // Kept for later: PraxisnetzOeffnen words its message by dienstDa_, and Zuruecknehmen restarts
    // the former server on port_.
    dienstDa_ = dienstDa;
    port_ = port;
    std::string version;

    Schritt("Ordner anlegen", [&] { OrdnerAnlegen(); });
    // The service is stopped before its program is replaced; without a service there is nothing to stop.
    Schritt(dienstDa ? std::optional<std::string>("Dienst anhalten") : std::nullopt, [&] {
        if (dienstDa) {
            // Has to come before the stop. Afterwards systemd would report the service as inactive
            // and the firewall table would be gone, and a failed run would not bring the former
            // server back.
            DienstMerken();
            teile_.Befehle->Ausfuehren("systemctl", {"stop", Dienst});
        }
    });
    Schritt("Datenbankprogramm übernehmen", [&] { version = ProgrammUebernehmen(auftrag, port); });
    Schritt(dienstDa ? "Dienst auffrischen" : "Dienst einrichten", [&] { DienstEinrichten(port); });
    Schritt("Dienst starten", [&] { DienstStarten(port); });

    DatenbankrechnerZugang zugang;
    // A stored access is taken over whole, passwords included, so that workstations which already
    // use it stay connected. A first set-up draws two separate passwords, one for the
    // administrator and one for the application.
    if (alt) {
        zugang = *alt;
    } else {
        zugang.Port = port;
        zugang.AdminKennwort = Kennwort();
        zugang.Kennwort = Kennwort();
    }
    Schritt("Benutzer einrichten", [&] { BenutzerEinrichten(zugang, !alt); });
    // Stored after the accounts exist, because Wiederanlaufen takes a stored access as the sign
    // that the TCP port may be opened.
    Schritt("Zugang geschützt ablegen", [&] { ZugangAblegen(zugang); });
    Schritt("Firewall für das Praxisnetz öffnen", [&] { PraxisnetzOeffnen(port); });
    Schritt("Nächtliche Sicherung einplanen", [&] { SicherungEinplanen(programm); });
    // Last, since the trial starts the unit that the step before installs and needs the running
    // server.
    Schritt("Sicherung ausprobieren", [&] { SicherungAusprobieren(); });

    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Ok = true;
    ergebnis.Schritte = schritte_;
    if (auto name = Plattform::Rechnername(); !name.empty())
        ergebnis.Rechner = std::move(name);
    ergebnis.Adressen = DatenbankrechnerLage::AdressenWaehlen(teile_.Netzkarten());
    ergebnis.Port = port;
    ergebnis.Benutzer = zugang.Benutzer;
    ergebnis.Kennwort = zugang.Kennwort;
    ergebnis.Version = version;
    // Tells whether a stored access was found, not whether a service was there.
    ergebnis.WarSchonDa = alt.has_value();
    ergebnis.Sicherungsordner = teile_.Orte.Sicherungen();
    return ergebnis;
}

DatenbankrechnerErgebnis DatenbankrechnerEinrichtung::Entfernen(bool mitDaten) {
    const auto& orte = teile_.Orte;
    // The service goes first, so that the server no longer uses the program and log that the later
    // steps delete.
    Schritt("Dienst anhalten und entfernen", [&] { DienstEntfernen(); });
    Schritt("Firewall-Regel entfernen", [&] { FirewallSchliessen(); });
    Schritt("Nächtliche Sicherung entfernen", [&] { SicherungAustragen(); });
    Schritt("Programm entfernen", [&] {
        // Repeated, because files of a process that has just ended can still be busy for a moment.
        Wiederholen([&] { teile_.Loeschen(orte.Programmordner()); });
        teile_.Loeschen(orte.Konfiguration());
        teile_.Loeschen(orte.Protokoll());
        teile_.Loeschen(orte.Sockelordner());
    });
    if (mitDaten)
        Schritt("Daten und Sicherungen löschen", [&] { Wiederholen([&] { teile_.Loeschen(orte.Ordner); }); });

    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Ok = true;
    ergebnis.Schritte = schritte_;
    // Names the folder of the backups that stay; when the data went too, the field remains unset.
    if (!mitDaten)
        ergebnis.Sicherungsordner = orte.Sicherungen();
    return ergebnis;
}

// Runs the action up to 21 times: attempts 0 to 19 may fail and are followed by a pause, the
// failure of attempt 20 is passed on. Errors outside the listed codes go through at once. The
// action has to bear being repeated after it was done in part.
void DatenbankrechnerEinrichtung::Wiederholen(const std::function<void()>& aktion) const {
    for (int versuch = 0;; ++versuch) {
        try {
            aktion();
            return;
        } catch (const std::system_error& fehler) {
            const auto nummer = fehler.code().value();
            const bool voruebergehend = (fehler.code().category() == std::generic_category() ||
                                         fehler.code().category() == std::system_category()) &&
                                        (nummer == EIO || nummer == EACCES || nummer == EPERM ||
                                         nummer == EBUSY || nummer == ETXTBSY);
            if (!voruebergehend || versuch >= 20)
                throw;
        }
        std::this_thread::sleep_for(teile_.Wiederholpause);
    }
}

// For commands that may be missing on this computer. None means the command could not be run; a
// command that ran and failed still gives a result, so a caller who cares has to look at Exitcode.
// Pflicht is the strict counterpart.
std::optional<Befehlsergebnis>
DatenbankrechnerEinrichtung::Versuchen(std::string_view programm, const std::vector<std::string>& argumente) {
    try {
        return teile_.Befehle->Ausfuehren(programm, argumente);
    } catch (const std::exception&) {
        return std::nullopt; // not installed, or it did not end: nothing of it is left to undo here
    }
}

void DatenbankrechnerEinrichtung::DienstEntfernen() {
    // A service that is not there makes this command fail, which does not matter here. The unit
    // file is deleted afterwards, because disable still needs it, and daemon-reload then makes
    // systemd forget the unit.
    Versuchen("systemctl", {"disable", "--now", Dienst});
    // A missing unit is the state the removal wants.
    teile_.Loeschen(teile_.System.Unitordner / DatenbankrechnerOrte::Dienstname);
    const auto neu = teile_.Befehle->Ausfuehren("systemctl", {"daemon-reload"});
    if (neu.Exitcode != 0)
        throw DatenbankrechnerFehler("Der Dienst ließ sich nicht entfernen: " + neu.Ausgabe);
    // What stays must not fall to the next system account or group that gets the freed ids: the data
    // and the log go to root alone, the folders above them to root's group, before the account goes;
    // a later set-up makes the account anew and hands them back. Without that, the account stays.
    const auto& orte = teile_.Orte;
    std::error_code kein;
    // symlink_status also finds a link whose target is missing. With -h, chown changes such a link
    // itself and not what it points to.
    for (const auto& ordner : {orte.Daten(), orte.Protokoll()})
        if (fs::exists(fs::symlink_status(ordner, kein))) {
            Pflicht("chown", {"-R", "-h", "root:root", ordner});
            Pflicht("chmod", {"0700", ordner});
        }
    for (const auto& ordner : {orte.Ordner, orte.Programmordner()})
        if (fs::exists(fs::symlink_status(ordner, kein)))
            Pflicht("chown", {"-h", "root:root", ordner});
    // A refused userdel does not fail the removal: the account stays, and OrdnerAnlegen will find
    // and use it the next time.
    Versuchen("userdel", {Konto});
}

void DatenbankrechnerEinrichtung::FirewallSchliessen() {
    // The table may be gone already, since the service drops it when it stops, so a failure is
    // ignored.
    Versuchen("nft", {"delete", "table", "inet", std::string(DatenbankrechnerOrte::Firewalltabelle)});
    const auto ufw = Versuchen("ufw", {"status"});
    if (ufw && ufw->Exitcode == 0 && ufw->Ausgabe.find("Status: active") != std::string::npos)
        if (const auto alte = Versuchen("ufw", {"show", "added"}))
            for (const auto& regel : UfwRegeln(alte->Ausgabe))
                Versuchen("ufw", regel);
    // The rich rules name the port; it stands in the access file that the set-up left.
    const auto firewalld = Versuchen("firewall-cmd", {"--state"});
    const auto zugang = ZugangLesen(teile_.Orte, teile_.System);
    if (zugang && firewalld && firewalld->Exitcode == 0 &&
        Velmora::Core::Text::Trim(firewalld->Ausgabe) == "running") {
        if (const auto alte = Versuchen("firewall-cmd", {"--permanent", "--list-rich-rules"}))
            for (const auto& regel : Zeilen(alte->Ausgabe))
                if (IstUnsereReicheRegel(regel, zugang->Port))
                    Versuchen("firewall-cmd", {"--permanent", "--remove-rich-rule=" + regel});
        // --permanent changes just the stored configuration; the running firewall drops the rules
        // at this reload.
        Versuchen("firewall-cmd", {"--reload"});
    }
    teile_.Loeschen(teile_.Orte.Firewalldatei());
}

void DatenbankrechnerEinrichtung::SicherungAustragen() {
    // The timer alone was enabled by SicherungEinplanen, so the backup service it triggers needs
    // no disable and just loses its unit file.
    Versuchen("systemctl", {"disable", "--now", std::string(DatenbankrechnerOrte::Sicherungstimer)});
    teile_.Loeschen(teile_.System.Unitordner / DatenbankrechnerOrte::Sicherungstimer);
    teile_.Loeschen(teile_.System.Unitordner / DatenbankrechnerOrte::Sicherungsdienst);
    Versuchen("systemctl", {"daemon-reload"});
}

// Runs one step and keeps the list shown to the user. A failure is listed with its message and
// thrown on, so it ends the run as the last entry of that path. A step without a name leaves no
// trace when it succeeds, but is listed as "Vorbereiten" when it fails.
void DatenbankrechnerEinrichtung::Schritt(const std::optional<std::string>& name,
                                          const std::function<void()>& aktion) {
    try {
        aktion();
    } catch (const std::exception& fehler) {
        schritte_.push_back({name.value_or("Vorbereiten"), false, EigeneMeldung(fehler)});
        throw;
    } catch (...) {
        schritte_.push_back({name.value_or("Vorbereiten"), false, "unbekannte Ausnahme"});
        throw;
    }
    if (name)
        schritte_.push_back({*name, true, std::nullopt});
}

// Runs a command that has to succeed. The message names the program without its folder: systemctl
// with exit code 5 gives "systemctl meldet Fehler 5: " and the command's output.
void DatenbankrechnerEinrichtung::Pflicht(std::string_view programm,
                                          const std::vector<std::string>& argumente) {
    const auto ergebnis = teile_.Befehle->Ausfuehren(programm, argumente);
    if (ergebnis.Exitcode != 0)
        throw DatenbankrechnerFehler(fs::path(programm).stem().string() + " meldet Fehler " +
                                     std::to_string(ergebnis.Exitcode) + ": " + ergebnis.Ausgabe);
}

void DatenbankrechnerEinrichtung::OrdnerAnlegen() {
    const fs::path wurzel = teile_.Orte.Ordner;
    // Links in place of the subfolders are replaced further down, but a linked main folder would
    // carry the whole set-up to another place, so the run ends here, before anything is created.
    if (IstVerknuepfung(wurzel))
        throw DatenbankrechnerFehler(
            "„" + teile_.Orte.Ordner +
            "“ ist eine Verknüpfung auf einen anderen Ort. So wird nichts eingerichtet – "
            "bitte den Support anrufen.");
    const auto& orte = teile_.Orte;
    // The account comes first, so that every folder gets its final owner and mode here, once: nothing a
    // later step does or fails to do leaves the server without access to its own folders.
    if (!teile_.Dienstkonto())
        Pflicht("useradd", {"--system", "--user-group", "--no-create-home", "--home-dir", orte.Daten(),
                            "--shell", "/usr/sbin/nologin", Konto});
    // Creates missing parents too; the subfolders after it are made one level at a time and rely
    // on this folder.
    fs::create_directories(wurzel);
    for (const auto& ordner : {orte.Programmordner(), orte.Daten(), orte.Protokoll(), orte.Sockelordner()})
        OrdnerOhneVerknuepfung(ordner);
    {
        // The backups are root's alone from their first moment.
        const Umaske geheim(077);
        OrdnerOhneVerknuepfung(orte.Sicherungen());
    }
    // The server reads its program and configuration as its group, and owns only its data, its log and
    // the folder of its socket.
    Pflicht("chown", {"-h", RootDienst, orte.Ordner});
    // The group, and with it the server, may enter and read but not write; other accounts get
    // nothing.
    Pflicht("chmod", {"0750", orte.Ordner});
    Pflicht("chown", {"-h", RootDienst, orte.Programmordner()});
    Pflicht("chmod", {"0750", orte.Programmordner()});
    // Recursive, because a removal that kept the data gave these whole trees to root; without -R
    // the server could not open its old files again. With mode 0700 other ordinary accounts cannot
    // look in.
    for (const auto& ordner : {orte.Daten(), orte.Protokoll()}) {
        Pflicht("chown", {"-R", "-h", DienstKonto, ordner});
        Pflicht("chmod", {"0700", ordner});
    }
    Pflicht("chown", {"-h", DienstKonto, orte.Sockelordner()});
    Pflicht("chmod", {"0700", orte.Sockelordner()});
    // Not the server's group here: the server has no access to the backups of its own data.
    Pflicht("chown", {"-h", "root:root", orte.Sicherungen()});
    Pflicht("chmod", {"0700", orte.Sicherungen()});
}

// Puts the server program in place from the source the job names, asks it for its version and
// writes a first configuration. The service has to be stopped by now, since its program file is
// replaced.
std::string DatenbankrechnerEinrichtung::ProgrammUebernehmen(const DatenbankrechnerAuftrag& auftrag,
                                                             std::int32_t port) {
    const fs::path mongod = teile_.Orte.Mongod();
    std::error_code kein;
    switch (auftrag.Quelle) {
    case MongoQuelle::Paket:
        // The overload with an error code gives false for a path that cannot be examined, so that
        // case ends in the same message as a missing package.
        if (!auftrag.Quellpfad || !fs::is_regular_file(*auftrag.Quellpfad, kein))
            throw DatenbankrechnerFehler(
                "Das MongoDB-Paket fehlt. Bitte den Assistenten noch einmal starten.");
        MongoProgramm::Auspacken(*auftrag.Quellpfad, teile_.Paket, mongod);
        break;
    case MongoQuelle::Vorhanden: {
        if (!auftrag.Quellpfad ||
            !MongoProgramm::VorhandeneKopieren(*auftrag.Quellpfad, teile_.Installationswurzel, mongod))
            throw DatenbankrechnerFehler("Das vorhandene MongoDB-Programm wurde nicht gefunden (erwartet als "
                                         "„/usr/bin/mongod“ oder „/opt/…/bin/mongod“).");
        break;
    }
    case MongoQuelle::Behalten:
        if (!fs::exists(mongod, kein))
            throw DatenbankrechnerFehler(
                "Das eingerichtete Datenbankprogramm fehlt. Bitte den Support anrufen – "
                "die Daten bleiben unverändert.");
        break;
    default:
        break;
    }

    // Stays empty when the program fails or its answer holds no version. That does not end the
    // run; the result then shows an empty version.
    std::string version;
    try {
        const auto antwort = teile_.Befehle->Ausfuehren(mongod.string(), {"--version"});
        if (antwort.Exitcode == 0)
            version = MongoProgramm::VersionAus(antwort.Ausgabe).value_or("");
    } catch (const std::exception&) {
        // A program that does not answer has no version to show; the service start tells whether it runs.
    }
    // The service account has to be able to start the file, whatever mode the copy brought along.
    // The folder's mode 0750 still keeps other accounts out.
    Pflicht("chmod", {"0755", mongod.string()});
    // Until the accounts exist the server opens no TCP port.
    DateiMerken(teile_.Orte.Konfiguration());
    // The form with the socket alone is also used for a refresh whose accounts exist already.
    // PraxisnetzOeffnen writes the form with the TCP port once the firewall stands.
    KonfigurationSchreiben(port, true);
    return version;
}

void DatenbankrechnerEinrichtung::KonfigurationSchreiben(std::int32_t port, bool nurSockel) {
    // The file takes the place of the old one only with its owner and mode: the server can always read
    // the configuration that stands there.
    const std::string datei = teile_.Orte.Konfiguration();
    // Lies in the same folder and so on the same file system, which rename needs to replace the
    // old file in a single move.
    const std::string neu = datei + ".neu";
    Schreiben(neu, teile_.Orte.KonfigurationText(port, nurSockel), 0640);
    Pflicht("chown", {"-h", RootDienst, neu});
    fs::rename(neu, datei);
}

void DatenbankrechnerEinrichtung::DienstEinrichten(std::int32_t port) {
    const auto& orte = teile_.Orte;
    // Does the work here on a first run. After "Dienst anhalten" the state is noted already, and
    // this call leaves it as it was.
    DienstMerken();
    DateiMerken(teile_.System.Unitordner / Dienst);
    DateiMerken(orte.Firewalldatei());
    fs::create_directories(teile_.System.Unitordner);
    Schreiben(teile_.System.Unitordner / Dienst, orte.DienstUnit(), 0644);
    Schreiben(orte.Firewalldatei(), DatenbankrechnerOrte::FirewallRegeln(port, Praxisnetze()), 0644);
    Pflicht("systemctl", {"daemon-reload"});
    // Entered before the command runs, so that an enable which fails halfway is undone as well.
    // The same order holds for Gestartet before a start.
    vorher_.Aktiviert.insert(Dienst);
    Pflicht("systemctl", {"enable", Dienst});
}

void DatenbankrechnerEinrichtung::DienstStarten(std::int32_t port) {
    // A server of this set-up answers on its own socket; a stranger on the TCP port is never asked.
    vorher_.Gestartet.insert(Dienst);
    const auto start = teile_.Befehle->Ausfuehren("systemctl", {"start", Dienst});
    // An error from systemctl is tolerated if the socket answers within 2 seconds. Otherwise the
    // message takes the last error in the server's log, or systemctl's output when the log has
    // none.
    if (start.Exitcode != 0 && !SockelAntwortet(port, 2s))
        throw DatenbankrechnerFehler("Der Datenbankdienst startet nicht. " +
                                     LetzterProtokollfehler().value_or(start.Ausgabe));
    if (!SockelAntwortet(port, teile_.Wartegrenze))
        throw DatenbankrechnerFehler("Der Datenbankdienst antwortet nicht auf Port " + std::to_string(port) +
                                     ". " + LetzterProtokollfehler().value_or(""));
}

void DatenbankrechnerEinrichtung::PraxisnetzOeffnen(std::int32_t port) {
    try {
        FirewallOeffnen(port);
    } catch (const std::exception& fehler) {
        // Without its firewall the server does not run at all, neither now nor after a restart: the failed
        // run stops it and leaves the service as it found it, or without one on a first run.
        throw DatenbankrechnerFehler("Die Firewall ließ sich nicht einrichten (" + EigeneMeldung(fehler) +
                                         ")." + (dienstDa_ ? "" : FirewallAngehalten),
                                     std::current_exception());
    }
    // The filter stands; now the server opens its TCP port for the practice network. Until then it
    // listens on none, so whoever holds the port now is another program; and after the restart only
    // the server's own account may hold it, on any address.
    PortPruefen(port);
    KonfigurationSchreiben(port, false);
    const auto neu = teile_.Befehle->Ausfuehren("systemctl", {"restart", Dienst});
    // The full waiting time is granted when systemctl reported success; after a failed restart 2
    // seconds are enough to see whether a server is there nevertheless.
    const bool antwortet = SockelAntwortet(port, neu.Exitcode == 0 ? teile_.Wartegrenze : 2s);
    // Both tests are needed: the socket shows that our server runs, and this one shows whether a
    // listener of another account is on the TCP port.
    const auto fremd = FremderAmPort(port);
    if (antwortet && !fremd)
        return;
    // Three cases: a foreign listener gives its account and the advice to end that program, a
    // failed restart gets " (Port 27018)" appended, and a server that is merely silent has the
    // port in its sentence already. The log is asked as long as the socket did not answer.
    std::string meldung;
    if (fremd || neu.Exitcode != 0) {
        meldung = "Der Datenbankdienst startet nicht. ";
        if (!antwortet)
            meldung += LetzterProtokollfehler().value_or(neu.Ausgabe);
    } else {
        meldung = "Der Datenbankdienst antwortet nicht auf Port " + std::to_string(port) + ". " +
                  LetzterProtokollfehler().value_or("");
    }
    // The port belongs into the message of a server that could not open it, and so does who holds it.
    if (fremd)
        meldung = std::string(Velmora::Core::Text::Trim(meldung)) + " " + *fremd + ". " +
                  std::string(FremdenBeenden);
    else if (neu.Exitcode != 0)
        meldung = std::string(Velmora::Core::Text::Trim(meldung)) + " (Port " + std::to_string(port) + ")";
    throw DatenbankrechnerFehler(meldung);
}

// Root and the service account pass. While the account does not exist, root alone does.
bool DatenbankrechnerEinrichtung::Erlaubt(std::uint32_t konto) const {
    if (konto == 0)
        return true;
    const auto dienst = teile_.Dienstkonto();
    return dienst && *dienst == konto;
}

// Looks at least once, then sleeps 500 ms and checks the deadline. With a span of 2 seconds and
// quick looks that makes about four looks, at 0, 0.5, 1 and 1.5 seconds.
bool DatenbankrechnerEinrichtung::SockelAntwortet(std::int32_t port, std::chrono::milliseconds spanne) const {
    const auto sockel = teile_.Orte.Sockel(port);
    // Equal length is refused too, because the closing null byte needs a place. Waiting could not
    // help here, so this throws instead of giving false.
    if (sockel.size() >= sizeof(sockaddr_un::sun_path))
        throw DatenbankrechnerFehler("Der Ordner der Datenbank „" + teile_.Orte.Ordner +
                                     "“ liegt zu tief für den Zugang des Datenbankdienstes. Bitte den "
                                     "Support anrufen.");
    const auto erlaubt = [this](std::uint32_t konto) { return Erlaubt(konto); };
    const auto frist = std::chrono::steady_clock::now() + spanne;
    for (;;) {
        if (SockelVersuch(teile_.Orte.Ordner, teile_.Orte.Sockelordner(), sockel, erlaubt))
            return true;
        std::this_thread::sleep_for(Wiederholpause);
        if (std::chrono::steady_clock::now() >= frist)
            return false;
    }
}

void DatenbankrechnerEinrichtung::PortPruefen(std::int32_t port) const {
    if (const auto fremd = FremderAmPort(port))
        throw DatenbankrechnerFehler("Der Datenbankdienst startet nicht. " + *fremd + ". " +
                                     std::string(FremdenBeenden));
}

// Returns a part of a sentence without a full stop, which the callers build into their messages.
// For UINT32_MAX no name is looked up, and the text speaks just of another user.
std::optional<std::string> DatenbankrechnerEinrichtung::FremderAmPort(std::int32_t port) const {
    for (const auto konto : Plattform::Netzwerk::Lauscherkonten(port))
        if (!Erlaubt(konto))
            return "Port " + std::to_string(port) + " hält ein Programm " +
                   (konto == UINT32_MAX ? std::string("eines anderen Benutzers")
                                        : "des Benutzers „" + Kontoname(konto) + "“");
    return std::nullopt;
}

// Brings back the server that ran before the failed run. A failure here is not thrown on but
// becomes a sentence in the result, beside the error that started the way back.
void DatenbankrechnerEinrichtung::Wiederanlaufen(std::int32_t port, DatenbankrechnerErgebnis& ergebnis) {
    std::string satz;
    try {
        Schritt("Bisherigen Dienst wieder starten", [&] {
            // The TCP port opens again only for a server whose accounts exist (their access is stored):
            // without them, the server would let any program of this computer make its first account.
            if (fs::exists(teile_.Orte.Mongod()))
                KonfigurationSchreiben(port, !ZugangLesen(teile_.Orte, teile_.System).has_value());
            const auto start = teile_.Befehle->Ausfuehren("systemctl", {"start", Dienst});
            const bool antwortet = SockelAntwortet(port, start.Exitcode == 0 ? teile_.Wartegrenze : 2s);
            if (const auto fremd = FremderAmPort(port))
                throw DatenbankrechnerFehler(*fremd);
            if (!antwortet)
                throw DatenbankrechnerFehler(LetzterProtokollfehler().value_or(
                    start.Exitcode != 0 ? start.Ausgabe : "keine Antwort auf Port " + std::to_string(port)));
        });
        satz = "Der bisherige Datenbankdienst läuft wieder; die Arbeitsplätze arbeiten weiter wie bisher.";
    } catch (const std::exception& fehler) {
        satz = "Der Datenbankdienst läuft jetzt nicht (" + EigeneMeldung(fehler) +
               "). Bitte den Support anrufen.";
    }
    // Copied again, because the restart added a step after Ausfuehren had taken its copy.
    ergebnis.Schritte = schritte_;
    ergebnis.Fehler = ergebnis.Fehler.value_or("") + "\n\n" + satz;
}

// Order counts here: units stop first, then enabling and firewall rules are undone, then the old
// files return, systemd reloads, and at the end the former server starts with its old files in
// place.
void DatenbankrechnerEinrichtung::Zuruecknehmen(DatenbankrechnerErgebnis& ergebnis) {
    if (vorher_.Leer())
        return;
    // What the restart of the previous server writes is no change of the run.
    const Vorzustand vorher = std::exchange(vorher_, {});
    // Failures are collected instead of thrown, so that one command that fails does not keep the
    // remaining ones from being undone.
    std::vector<std::string> pannen;
    const auto muss = [&](std::string_view programm, const std::vector<std::string>& argumente) {
        try {
            Pflicht(programm, argumente);
        } catch (const std::exception& fehler) {
            pannen.emplace_back(EigeneMeldung(fehler));
        }
    };
    // A unit that was not noted counts as neither enabled nor active.
    const auto stand = [&](const std::string& unit) {
        const auto it = vorher.Units.find(unit);
        return it == vorher.Units.end() ? Unitstand{} : it->second;
    };

    // What the run started stops; the server, when it ran before, comes back at the end with the files
    // it had. What the run enabled is disabled while its unit file still tells systemd what that means.
    for (const auto& unit : vorher.Gestartet)
        if (unit == Dienst || !stand(unit).Aktiv)
            muss("systemctl", {"stop", unit});
    for (const auto& unit : vorher.Aktiviert)
        if (!stand(unit).Aktiviert)
            muss("systemctl", {"disable", unit});
    // Backwards, so that the last change is undone first. The first element is the program, the
    // rest are its arguments.
    for (auto befehl = vorher.Firewallbefehle.rbegin(); befehl != vorher.Firewallbefehle.rend(); ++befehl)
        muss(befehl->front(), std::vector<std::string>(befehl->begin() + 1, befehl->end()));
    if (vorher.Tabelle) {
        // Absent before, or replaced by the listing it had: a missing table is nothing to delete.
        Versuchen("nft", {"delete", "table", "inet", std::string(DatenbankrechnerOrte::Firewalltabelle)});
        // The listing that DienstMerken took is in a form nft can load again. Since nft adds to a
        // table that exists, the delete above has to come first, or the run's rules would remain
        // among the old ones.
        if (*vorher.Tabelle) {
            const fs::path datei = fs::path(teile_.Orte.Ordner) / "firewall-vorher.nft";
            try {
                {
                    const Umaske geheim(077);
                    Schreiben(datei, **vorher.Tabelle + "\n", 0600);
                }
                muss("nft", {"-f", datei.string()});
                fs::remove(datei);
            } catch (const std::exception& fehler) {
                pannen.emplace_back(EigeneMeldung(fehler));
            }
        }
    }
    // systemd reads changed unit files at a reload. It is needed as soon as one of the noted files
    // lies in the unit folder, even if putting it back failed.
    bool units = false;
    for (const auto& [pfad, datei] : vorher.Dateien) {
        try {
            datei.Zurueckstellen(pfad);
        } catch (const std::exception& fehler) {
            pannen.emplace_back(EigeneMeldung(fehler));
        }
        units = units || fs::path(pfad).parent_path() == teile_.System.Unitordner;
    }
    if (units)
        muss("systemctl", {"daemon-reload"});

    if (!pannen.empty()) {
        std::string liste;
        for (const auto& panne : pannen)
            liste += (liste.empty() ? "" : "; ") + panne;
        ergebnis.Fehler = ergebnis.Fehler.value_or("") +
                          "\n\nDer Stand vor der Einrichtung ließ sich nicht ganz wiederherstellen (" +
                          liste + "). Bitte den Support anrufen.";
    }
    // A service that was stopped before the run stays stopped.
    if (stand(Dienst).Aktiv)
        Wiederanlaufen(port_, ergebnis);
}

// Has to be called before the file is changed, and the first call counts. The configuration is
// written twice in a run; the record keeps what stood there before both.
void DatenbankrechnerEinrichtung::DateiMerken(const fs::path& datei) {
    if (!vorher_.Dateien.contains(datei.string()))
        vorher_.Dateien.emplace(datei.string(), Dateistand::Lesen(datei));
}

void DatenbankrechnerEinrichtung::UnitMerken(std::string_view unit) {
    const std::string name(unit);
    // The first look counts: DienstEinrichten asks again after the service was stopped, and a
    // second look would record a running service as inactive.
    if (vorher_.Units.contains(name))
        return;
    Unitstand stand;
    // A unit without its file is neither enabled nor running; systemd would only say that.
    std::error_code kein;
    if (fs::exists(fs::symlink_status(teile_.System.Unitordner / name, kein))) {
        // systemctl answers both questions with its exit code, where 0 means yes. A command that
        // cannot be run counts as no.
        const auto frage = [&](const char* was) {
            const auto antwort = Versuchen("systemctl", {was, name});
            return antwort && antwort->Exitcode == 0;
        };
        stand.Aktiviert = frage("is-enabled");
        stand.Aktiv = frage("is-active");
    }
    vorher_.Units.emplace(name, stand);
}

void DatenbankrechnerEinrichtung::DienstMerken() {
    UnitMerken(Dienst);
    if (vorher_.Tabelle)
        return;
    // The service loads the table when it starts and drops it when it stops; the set-up loads it as well.
    const auto liste =
        Versuchen("nft", {"list", "table", "inet", std::string(DatenbankrechnerOrte::Firewalltabelle)});
    // Two layers: the outer optional says that the table was looked up, the inner one whether it
    // existed. A missing table is therefore noted as an inner none, and Zuruecknehmen then deletes
    // the table without loading a listing.
    vorher_.Tabelle =
        liste && liste->Exitcode == 0 ? std::optional<std::string>(liste->Ausgabe) : std::nullopt;
}

// Makes sure that the administrator and the application's account exist. With a stored access, the
// login is tried first, and the administrator is created again just when the server refuses it,
// for example because the data folder is new while the access file is old.
void DatenbankrechnerEinrichtung::BenutzerEinrichten(const DatenbankrechnerZugang& zugang, bool neu,
                                                     std::stop_token stop) {
    const BsonDokument status = BsonDokument::AusJson(R"({"connectionStatus": 1})");
    const auto sockel = teile_.Orte.Sockel(zugang.Port);
    if (!neu) {
        try {
            AufAdmin(sockel, zugang.AdminBenutzer, zugang.AdminKennwort, status, stop);
        } catch (const MongoFehler& fehler) {
            // Other errors, such as a server that cannot be reached, say nothing about the
            // accounts and must not lead to creating one.
            if (!AnmeldungAbgelehnt(fehler))
                throw;
            neu = true;
        }
    }
    if (neu) {
        try {
            std::vector<BsonDokument> rollen;
            rollen.push_back(Rolle("root", "admin"));
            // Sent without a login, which a server accepts from this computer as long as it has no
            // accounts. If accounts of unknown origin exist, it refuses, and that becomes the
            // message FremdeBenutzer.
            AufAdmin(sockel, std::nullopt, std::nullopt,
                     NeuerBenutzer(zugang.AdminBenutzer, zugang.AdminKennwort, rollen), stop);
        } catch (const MongoFehler& fehler) {
            if (SchonBenutzer(fehler))
                throw DatenbankrechnerFehler(FremdeBenutzer, std::current_exception());
            throw;
        }
    }
    // A new client with the administrator's login, because the way without a login closes with the
    // first account.
    const auto uri = SockelEinstellungen(sockel, zugang.AdminBenutzer, zugang.AdminKennwort);
    const Datenbank::MongoVerbindung verbindung(uri.get());
    const auto benutzer = verbindung.Befehl("admin", Befehl("usersInfo", zugang.Benutzer), stop);
    // An existing account is left as it is, password included. A new one gets rights on its own
    // database alone.
    if (OhneBenutzer(benutzer)) {
        std::vector<BsonDokument> rollen;
        rollen.push_back(Rolle("readWrite", zugang.Datenbankname));
        rollen.push_back(Rolle("dbAdmin", zugang.Datenbankname));
        verbindung.Befehl("admin", NeuerBenutzer(zugang.Benutzer, zugang.Kennwort, rollen), stop);
    }
}

void DatenbankrechnerEinrichtung::ZugangAblegen(const DatenbankrechnerZugang& zugang) {
    const auto datei = teile_.Orte.Zugangsdatei();
    // Set before the file is made, so that it does not start out readable for others. The chown
    // and chmod below then settle owner and mode, however the file was written.
    const Umaske geheim(077);
    DatenbankrechnerZugang::Schreiben(zugang, datei, Rechnerschutz());
    Pflicht("chown", {"-h", "root:root", datei});
    Pflicht("chmod", {"0600", datei});
}

void DatenbankrechnerEinrichtung::FirewallOeffnen(std::int32_t port) {
    auto& befehle = *teile_.Befehle;
    const std::string tabelle(DatenbankrechnerOrte::Firewalltabelle);
    // nft adds to a table that exists, so the old one has to go first. On a first run there is
    // none, which is why the exit code is not checked.
    befehle.Ausfuehren("nft", {"delete", "table", "inet", tabelle});
    Pflicht("nft", {"-f", teile_.Orte.Firewalldatei()});

    // An accept of our table does not outweigh a drop of another firewall: each one gets its own rule.
    const auto netze = Praxisnetze();
    const auto antwort = [&](std::string_view programm, const std::vector<std::string>& argumente) {
        try {
            return std::optional<Befehlsergebnis>(befehle.Ausfuehren(programm, argumente));
        } catch (const std::exception&) {
            return std::optional<Befehlsergebnis>(); // not installed: nothing of it can block the port
        }
    };
    const auto ufw = antwort("ufw", {"status"});
    // Each change of ufw and firewalld notes the command that undoes it, for a run that fails later.
    auto& zurueck = vorher_.Firewallbefehle;
    if (ufw && ufw->Exitcode == 0 && ufw->Ausgabe.find("Status: active") != std::string::npos) {
        if (const auto alte = antwort("ufw", {"show", "added"}))
            for (const auto& regel : UfwRegeln(alte->Ausgabe))
                if (befehle.Ausfuehren("ufw", regel).Exitcode == 0) {
                    // Turns the delete arguments back into an add: the leading "delete" gives way
                    // to the program name, and the comment that UfwRegeln cut off is appended.
                    // Without the comment, a later run would not recognise the restored rule.
                    std::vector<std::string> wieder{"ufw"};
                    wieder.insert(wieder.end(), regel.begin() + 1, regel.end());
                    wieder.insert(wieder.end(), {"comment", std::string(UfwKommentar)});
                    zurueck.push_back(std::move(wieder));
                }
        for (const auto& netz : netze) {
            const std::vector<std::string> regel = {
                "allow", "proto", "tcp", "from", netz, "to", "any", "port", std::to_string(port)};
            auto mitKommentar = regel;
            mitKommentar.insert(mitKommentar.end(), {"comment", std::string(UfwKommentar)});
            Pflicht("ufw", mitKommentar);
            // Noted after the rule was accepted, so the way back does not delete a rule that was
            // not added. The delete form names the rule without its comment.
            std::vector<std::string> weg{"ufw", "delete"};
            weg.insert(weg.end(), regel.begin(), regel.end());
            zurueck.push_back(std::move(weg));
        }
    }
    const auto firewalld = antwort("firewall-cmd", {"--state"});
    if (firewalld && firewalld->Exitcode == 0 && Velmora::Core::Text::Trim(firewalld->Ausgabe) == "running") {
        // Undone in reverse order, the reload comes after every rule of the undo.
        zurueck.push_back({"firewall-cmd", "--reload"});
        if (const auto alte = antwort("firewall-cmd", {"--permanent", "--list-rich-rules"}))
            for (const auto& regel : Zeilen(alte->Ausgabe))
                if (IstUnsereReicheRegel(regel, port) &&
                    befehle.Ausfuehren("firewall-cmd", {"--permanent", "--remove-rich-rule=" + regel})
                            .Exitcode == 0)
                    zurueck.push_back({"firewall-cmd", "--permanent", "--add-rich-rule=" + regel});
        for (const auto& netz : netze) {
            Pflicht("firewall-cmd", {"--permanent", "--add-rich-rule=" + ReicheRegel(netz, port)});
            zurueck.push_back(
                {"firewall-cmd", "--permanent", "--remove-rich-rule=" + ReicheRegel(netz, port)});
        }
        Pflicht("firewall-cmd", {"--reload"});
    }
}

void DatenbankrechnerEinrichtung::SicherungEinplanen(const fs::path& programm) {
    const auto kopie = SicherungsprogrammKopieren(programm);
    const auto units = DatenbankrechnerOrte::SicherungsUnits(kopie.string());
    const std::string timer(DatenbankrechnerOrte::Sicherungstimer);
    const std::string dienst(DatenbankrechnerOrte::Sicherungsdienst);
    // Both notes come before the writing: UnitMerken asks systemd just for units whose file
    // exists, and after the writing the new files would pass for old ones.
    UnitMerken(timer);
    UnitMerken(dienst);
    DateiMerken(teile_.System.Unitordner / timer);
    DateiMerken(teile_.System.Unitordner / dienst);
    fs::create_directories(teile_.System.Unitordner);
    Schreiben(teile_.System.Unitordner / timer, units.Timer, 0644);
    Schreiben(teile_.System.Unitordner / dienst, units.Dienst, 0644);
    Pflicht("systemctl", {"daemon-reload"});
    // Entered in both sets, because enable --now enables the timer and starts it as well.
    vorher_.Aktiviert.insert(timer);
    vorher_.Gestartet.insert(timer);
    Pflicht("systemctl", {"enable", "--now", timer});
}

fs::path DatenbankrechnerEinrichtung::SicherungsprogrammKopieren(const fs::path& programm) {
    const fs::path ordner = teile_.Orte.Sicherungsprogrammordner();
    // Starts from an empty folder, so that no library of an earlier program version stays beside
    // the new program.
    fs::remove_all(ordner);
    fs::create_directory(ordner);
    // The mode of a new folder depends on the umask of the process, so it is set explicitly.
    fs::permissions(ordner, static_cast<fs::perms>(0755));
    const fs::path kopie = teile_.Orte.Sicherungsprogramm();
    // The installed program folder is writable by the practice's group; root runs only its own copy,
    // with the libraries that lie beside the program.
    if (const auto installation = Velmora::Selbstupdate::Paket::Installation::Find(programm))
        OrdnerKopieren(installation->VersionFolder(), ordner, installation->Program);
    // Runs with or without a found installation; when none is found, the program is copied alone.
    // Overwriting covers a version folder that brought along a file of the same name.
    fs::copy_file(programm, kopie, fs::copy_options::overwrite_existing);
    fs::permissions(kopie, static_cast<fs::perms>(0755));
    return kopie;
}

void DatenbankrechnerEinrichtung::SicherungAusprobieren() {
    // The log's time stamps have whole seconds. A run that starts at second 10.9 may write a line
    // stamped 10, which would look older than the run; with 2 seconds taken off, the limit is 8.9
    // and the line counts.
    const auto start = std::chrono::system_clock::now() - 2s;
    vorher_.Gestartet.insert(std::string(DatenbankrechnerOrte::Sicherungsdienst));
    // Returns at once, so that the loop can watch for a new archive as well as for an error line
    // in the log, and the deadline holds for the whole backup.
    Pflicht("systemctl", {"start", "--no-block", std::string(DatenbankrechnerOrte::Sicherungsdienst)});
    const auto frist = std::chrono::steady_clock::now() + teile_.Wartegrenze;
    while (std::chrono::steady_clock::now() < frist) {
        if (HatNeueSicherung(teile_.Orte.Sicherungen(), start))
            return;
        if (const auto meldung = LetzteSicherungsmeldung(teile_.Orte, start))
            throw DatenbankrechnerFehler("Die Sicherung lief nicht durch: " + *meldung);
        std::this_thread::sleep_for(Wiederholpause);
    }
    // The failed run takes the new server back, so the message does not say that the database runs.
    throw DatenbankrechnerFehler(
        "Die nächtliche Sicherung ließ sich nicht ausprobieren (keine Sicherung nach 90 "
        "Sekunden). Bitte den Support anrufen, damit die Sicherung geprüft wird.");
}

// Walks through the end of the server's log and keeps the last line whose severity is error or
// fatal. That one line alone is parsed as JSON. No log, no such line or a broken line gives none,
// and the callers then use their own text.
std::optional<std::string> DatenbankrechnerEinrichtung::LetzterProtokollfehler() const {
    const auto text = Protokollende::Lesen(fs::path(teile_.Orte.Protokoll()) / "mongod.log");
    if (!text)
        return std::nullopt;
    std::string_view rest(*text);
    std::optional<std::string_view> gefunden;
    std::size_t von = 0;
    while (von < rest.size()) {
        const auto bis = std::min(rest.find('\n', von), rest.size());
        const auto zeile = rest.substr(von, bis - von);
        if (zeile.find(R"("s":"E")") != std::string_view::npos ||
            zeile.find(R"("s":"F")") != std::string_view::npos)
            gefunden = zeile;
        von = bis + 1;
    }
    if (!gefunden)
        return std::nullopt;
    // With false as the last argument, a broken line gives a discarded value instead of an
    // exception, which would otherwise hide the failure being reported.
    const auto json = nlohmann::json::parse(*gefunden, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto msg = json.find("msg");
    if (msg == json.end() || !msg->is_string())
        return std::nullopt;
    return "Meldung der Datenbank: " + msg->get<std::string>();
}

std::optional<DatenbankrechnerZugang>
DatenbankrechnerEinrichtung::ZugangLesen(const DatenbankrechnerOrte& orte) {
    return ZugangLesen(orte, Plattform::Systemorte::Standard());
}

std::optional<DatenbankrechnerZugang>
DatenbankrechnerEinrichtung::ZugangLesen(const DatenbankrechnerOrte& orte,
                                         const Plattform::Systemorte& system) {
    // Key and scope have to match those of Rechnerschutz, under which ZugangAblegen writes the
    // file.
    return DatenbankrechnerZugang::Lesen(
        orte.Zugangsdatei(),
        Plattform::Datenschutz(system.Rechnerschluessel, Plattform::Datenschutz::Bereich::Rechner));
}

Datenbank::MongoUri DatenbankrechnerEinrichtung::Einstellungen(std::int32_t port,
                                                               const std::optional<std::string>& benutzer,
                                                               const std::optional<std::string>& kennwort) {
    Datenbank::Verbindungsangaben angaben;
    angaben.Server = "127.0.0.1";
    angaben.Port = port;
    angaben.Benutzer = benutzer;
    angaben.Kennwort = kennwort;
    // Both accounts are created in "admin", so the login is checked there and not in the
    // application's database.
    angaben.Anmeldedatenbank = "admin";
    auto uri = angaben.Einstellungen();
    // The server may still be starting its storage after the service came up.
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 10000);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, 10000);
    return uri;
}

Datenbank::MongoUri
DatenbankrechnerEinrichtung::SockelEinstellungen(const std::string& sockel,
                                                 const std::optional<std::string>& benutzer,
                                                 const std::optional<std::string>& kennwort) {
    // Unencoded, the first "/" of the path would end the host part of the URI.
    Datenbank::MongoUri uri(mongoc_uri_new(("mongodb://" + Prozentkodiert(sockel)).c_str()));
    if (!uri)
        throw DatenbankrechnerFehler("Der Zugang zum Datenbankdienst über „" + sockel + "“ geht nicht.");
    mongoc_uri_set_appname(uri.get(), "Ordavin");
    // Speaks to exactly this server, without a search for other members of a replica set.
    mongoc_uri_set_option_as_bool(uri.get(), MONGOC_URI_DIRECTCONNECTION, true);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 10000);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, 10000);
    // No user or an empty one leaves the login out, as BenutzerEinrichten needs for the first
    // account.
    if (benutzer && !benutzer->empty()) {
        mongoc_uri_set_username(uri.get(), benutzer->c_str());
        mongoc_uri_set_password(uri.get(), kennwort.value_or("").c_str());
        mongoc_uri_set_auth_source(uri.get(), "admin");
    }
    return uri;
}

std::string DatenbankrechnerEinrichtung::Kennwort() {
    // 24 bytes are 192 random bits and give exactly 32 Base64 characters without padding. The URL
    // alphabet has no "+" or "/", which would need encoding in a connection string.
    std::array<std::uint8_t, 24> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("Der Zufallsgenerator des Systems gibt keine Zahlen.");
    return Velmora::Core::Base64::EncodeUrl(bytes);
}

bool DatenbankrechnerEinrichtung::IstAdministrator() {
    return ::geteuid() == 0;
}

// A path that does not exist or cannot be examined is reported as no link.
bool DatenbankrechnerEinrichtung::IstVerknuepfung(const fs::path& pfad) {
    struct stat angaben {};
    return ::lstat(pfad.c_str(), &angaben) == 0 && S_ISLNK(angaben.st_mode);
}

// Tells that something accepts connections on the port, not who; SockelAntwortet is the test for
// our own server. An attempt gets the time that is left, held between 100 and 1000 ms: 5000 ms
// left give 1000, 40 ms left give 100. Even a span of zero makes one attempt.
bool DatenbankrechnerEinrichtung::PortAntwortet(std::int32_t port, std::chrono::milliseconds spanne) {
    const auto frist = std::chrono::steady_clock::now() + spanne;
    for (;;) {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(frist - std::chrono::steady_clock::now());
        if (Verbinden(port,
                      std::clamp(rest, std::chrono::milliseconds(100), std::chrono::milliseconds(1000))))
            return true;
        std::this_thread::sleep_for(Wiederholpause);
        if (std::chrono::steady_clock::now() >= frist)
            return false;
    }
}

std::optional<std::string>
DatenbankrechnerEinrichtung::LetzteSicherungsmeldung(const DatenbankrechnerOrte& orte,
                                                     std::chrono::system_clock::time_point start) {
    const auto text = Protokollende::Lesen(orte.Sicherungsprotokoll());
    if (!text)
        return std::nullopt;
    std::string_view rest(*text);
    // Line ends at the end of the log would make the last line appear empty.
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    const auto anfang = rest.rfind('\n');
    auto zeile = anfang == std::string_view::npos ? rest : rest.substr(anfang + 1);
    const auto zeit = Zeitstempel(zeile);
    // The time takes 19 characters, so a line shorter than 20 has no message. A line from before
    // start belongs to an earlier backup and says nothing about this one.
    if (zeile.size() < 20 || !zeit || *zeit < start)
        return std::nullopt;
    constexpr std::string_view Marke = "FEHLER ";
    // A last line "<time> FEHLER Platte voll" gives "Platte voll". Without the mark the backup has
    // just reported progress, and the caller goes on waiting.
    const auto stelle = zeile.find(Marke);
    if (stelle == std::string_view::npos)
        return std::nullopt;
    return std::string(zeile.substr(stelle + Marke.size()));
}

Plattform::Datenschutz DatenbankrechnerEinrichtung::Rechnerschutz() const {
    return Plattform::Datenschutz(teile_.System.Rechnerschluessel, Plattform::Datenschutz::Bereich::Rechner);
}

// The table's rules file and the rules for ufw and firewalld both take their networks from here.
// The cards are read anew at each call.
std::vector<std::string> DatenbankrechnerEinrichtung::Praxisnetze() const {
    return DatenbankrechnerOrte::Praxisnetze(DatenbankrechnerLage::NetzeWaehlen(teile_.Netzkarten()));
}

} // namespace Ordavin::Kern::Datenbankrechner
