/*
 * Builds the polkit policy that makes pkexec show a matching prompt for each database job, and
 * checks on the elevated side that the process got the command line and job it was approved for.
 * One table feeds both halves: the text written at installation and the first argument expected at
 * run time. In an elevated process, Program::Main calls the command line check before anything
 * else parses the arguments. PasstZurFreigabe later compares the job itself with the process's
 * first argument. Both checks let a process without PKEXEC_UID through.
 */
#include "Freigabeaktionen.h"

#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Ordavin.Kern/Plattform/Umaske.h>
#include <Velmora.Core/AtomicFile.h>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace Ordavin {
namespace {

namespace fs = std::filesystem;
using Kern::Datenbankrechner::DatenbankrechnerAktion;
using Kern::Datenbankrechner::DatenbankrechnerAuftrag;

// Escapes in a single pass over the input, so the ampersand of an inserted entity is not escaped
// again: "a<b & c" becomes "a&lt;b &amp; c". The bytes of UTF-8 umlauts match no case and pass
// through unchanged.
std::string Xml(std::string_view text) {
    std::string ergebnis;
    for (const char c : text) {
        switch (c) {
        case '&':
            ergebnis += "&amp;";
            break;
        case '<':
            ergebnis += "&lt;";
            break;
        case '>':
            ergebnis += "&gt;";
            break;
        case '"':
            ergebnis += "&quot;";
            break;
        case '\'':
            ergebnis += "&apos;";
            break;
        default:
            ergebnis += c;
        }
    }
    return ergebnis;
}

// The views point at string literals and so stay valid for the whole run. Name goes into the
// policy unescaped and must therefore stay free of XML special characters.
struct Aktion {
    std::string_view Name;
    std::string_view Argument;
    std::string_view Beschreibung;
    std::string_view Meldung;
};

// ErstesArgument picks entries by index, so the order is fixed: set-up, removal, removal with the
// data. Each Argument must differ from the others, since all three actions carry the same program
// path.
constexpr Aktion Aktionen[] = {
    {"de.velmora.ordavin.datenbankrechner-einrichten", "--datenbankrechner",
     "Ordavin: diesen Rechner zur Datenbank der Praxis machen",
     "Ordavin möchte diesen Rechner zur Datenbank der Praxis machen oder ihre Einrichtung auffrischen: "
     "Datenbankdienst, Datenbankbenutzer, Firewall und nächtliche Sicherung. Dafür ist das Kennwort eines "
     "Administrators nötig."},
    {"de.velmora.ordavin.datenbank-entfernen", "--datenbank-entfernen",
     "Ordavin: die Datenbank von diesem Rechner entfernen",
     "Ordavin möchte die Datenbank von diesem Rechner entfernen: Datenbankdienst, Firewall-Regeln, "
     "nächtliche Sicherung und Datenbankprogramm. Die Daten und die Sicherungen bleiben erhalten. Dafür ist "
     "das Kennwort eines Administrators nötig."},
    {"de.velmora.ordavin.datenbank-mit-daten-entfernen", "--mit-daten",
     "Ordavin: die Datenbank mit allen Daten und Sicherungen löschen",
     "Ordavin möchte die Datenbank von diesem Rechner entfernen und dabei alle Daten der Praxis und alle "
     "Sicherungen löschen. Das lässt sich nicht rückgängig machen. Dafür ist das Kennwort eines "
     "Administrators nötig."},
};

// argv[1] of this process as the kernel keeps it, whatever the program did with its arguments.
std::optional<std::string> EigenesErstesArgument() {
    std::ifstream datei("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(datei)), std::istreambuf_iterator<char>());
    // The kernel separates arguments with NUL bytes. For "ordavin", "--mit-daten" the first NUL is
    // at 7 and the argument starts at 8. An unreadable file or a line without arguments gives
    // none.
    const auto ende = text.find('\0');
    if (ende == std::string::npos || ende + 1 >= text.size())
        return std::nullopt;
    // The c_str() pointer makes the copy stop at the next NUL, so later arguments are left out.
    return std::string(text.c_str() + ende + 1);
}

// The job file as the starter makes it: "auftrag.json" in a folder that mkdtemp made for the invoking
// user ("ordavin-datenbank-" and six letters or digits, a real folder of that user that nobody else may
// enter), named by a plain absolute path.
bool IstAuftragsdatei(const std::string& text, const std::optional<std::string>& pkexecUid) {
    const fs::path pfad(text);
    if (!pfad.is_absolute() || pfad.lexically_normal() != pfad || pfad.filename() != "auftrag.json")
        return false;
    for (const auto& teil : pfad)
        if (teil == "." || teil == "..")
            return false;
    const auto ordner = pfad.parent_path();
    const auto name = ordner.filename().string();
    constexpr std::string_view Anfang = "ordavin-datenbank-";
    // The prefix has 18 characters, so the folder name must have exactly 24, as in
    // "ordavin-datenbank-a1B2c3".
    if (name.size() != Anfang.size() + 6 || !name.starts_with(Anfang))
        return false;
    // The cast is needed because std::isalnum is undefined for negative char values, which bytes
    // above 127 can be.
    for (const char c : name.substr(Anfang.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    uid_t nutzer = 0;
    try {
        std::size_t gelesen = 0;
        // A missing user id becomes an empty string, on which stoul throws, so the dereference
        // below is reached only with a value. Trailing characters are refused: for "1000x" stoul
        // reads 4 of 5.
        const auto zahl = std::stoul(pkexecUid.value_or(""), &gelesen);
        if (gelesen != pkexecUid->size())
            return false;
        nutzer = static_cast<uid_t>(zahl);
    } catch (const std::exception&) {
        return false;
    }
    struct stat art {};
    // lstat does not follow a link in the last component, so a symbolic link to a suitable folder
    // fails the directory test. Mode 0700 leaves no bits under the mask 077, while 0750 leaves 050
    // and is refused.
    return ::lstat(ordner.c_str(), &art) == 0 && S_ISDIR(art.st_mode) && art.st_uid == nutzer &&
           (art.st_mode & 077) == 0;
}

} // namespace

std::optional<std::string>
Freigabeaktionen::ErhoehterAufrufFehler(const std::vector<std::string>& argumente,
                                        const std::optional<std::string>& pkexecUid) {
    if (!pkexecUid)
        return std::nullopt;
    const std::vector<std::string> entfernen{"--datenbank-entfernen"};
    // "--mit-daten" stands first because pkexec selects the action by the first argument. The
    // comparison is exact, so the reversed order is refused.
    const std::vector<std::string> mitDaten{"--mit-daten", "--datenbank-entfernen"};
    if (argumente == entfernen || argumente == mitDaten)
        return std::nullopt;
    if (argumente.size() == 2 && argumente[0] == "--datenbankrechner" &&
        IstAuftragsdatei(argumente[1], pkexecUid))
        return std::nullopt;
    return std::string(FremderAufruf);
}

fs::path Freigabeaktionen::Ordner() {
    const auto test = Kern::Plattform::BekannteOrdner::Prozessumgebung("ORDAVIN_TESTORDNER");
    // An empty variable counts as unset, and a relative one is resolved against the working
    // folder.
    return test && !test->empty() ? fs::absolute(*test) / "Polkit" : fs::path("/usr/share/polkit-1/actions");
}

std::string Freigabeaktionen::ErstesArgument(const DatenbankrechnerAuftrag& auftrag) {
    if (auftrag.Aktion == DatenbankrechnerAktion::Einrichten)
        return std::string(Aktionen[0].Argument);
    // MitDaten matters only for a removal; a set-up has already returned above.
    return std::string(auftrag.MitDaten ? Aktionen[2].Argument : Aktionen[1].Argument);
}

std::string Freigabeaktionen::Text(const fs::path& programm) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration "
                       "1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
                       "<!-- Ordavin: die Freigaben der Datenbank-Einrichtung. Ordavin-Setup schreibt diese "
                       "Datei. -->\n"
                       "<policyconfig>\n"
                       "  <vendor>Velmora</vendor>\n";
    for (const auto& aktion : Aktionen) {
        text += "  <action id=\"" + std::string(aktion.Name) + "\">\n";
        text += "    <description>" + Xml(aktion.Beschreibung) + "</description>\n";
        text += "    <message>" + Xml(aktion.Meldung) + "</message>\n";
        // Every time the password, never a kept authorisation.
        text += "    <defaults>\n"
                "      <allow_any>auth_admin</allow_any>\n"
                "      <allow_inactive>auth_admin</allow_inactive>\n"
                "      <allow_active>auth_admin</allow_active>\n"
                "    </defaults>\n";
        // This path and the argv1 annotation below together tie the action to one way of starting
        // the program. Without argv1 the three actions could not be told apart.
        text += "    <annotate key=\"org.freedesktop.policykit.exec.path\">" + Xml(programm.string()) +
                "</annotate>\n";
        text += "    <annotate key=\"org.freedesktop.policykit.exec.argv1\">" + Xml(aktion.Argument) +
                "</annotate>\n";
        text += "  </action>\n";
    }
    text += "</policyconfig>\n";
    return text;
}

void Freigabeaktionen::Einrichten(const fs::path& ordner, const fs::path& programm) {
    if (::geteuid() != 0)
        return;
    // Set before the folders are made: create_directories asks for 0777, which this mask reduces
    // to 0755.
    const Kern::Plattform::Umaske umaske(022);
    fs::create_directories(ordner);
    Velmora::Core::WriteFileAtomically(ordner / Datei, Text(programm), ".tmp", 0644);
}

bool Freigabeaktionen::PasstZurFreigabe(const DatenbankrechnerAuftrag& auftrag,
                                        const std::optional<std::string>& pkexecUid,
                                        const std::optional<std::string>& erstesArgument) {
    if (!pkexecUid)
        return true;
    // A missing first argument compares unequal to every string, so an elevated process without
    // one is refused.
    return erstesArgument == ErstesArgument(auftrag);
}

bool Freigabeaktionen::PasstZurFreigabe(const DatenbankrechnerAuftrag& auftrag) {
    return PasstZurFreigabe(auftrag, Kern::Plattform::BekannteOrdner::Prozessumgebung("PKEXEC_UID"),
                            EigenesErstesArgument());
}

} // namespace Ordavin
