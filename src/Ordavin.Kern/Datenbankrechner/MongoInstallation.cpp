/*
 * Looks for a server already installed below a root, asks each acceptable candidate for its
 * version, and offers the highest one from major version 8 on; a separate call copies an
 * installation to its target. Search and copy both go through Oeffnen, so a path passed back later
 * must meet the same conditions again. The copy reads from the very descriptor that was checked
 * instead of opening the path a second time.
 */
#include "MongoProgramm.h"

#include <Ordavin.Kern/Plattform/GeschuetzteDatei.h>
#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;

// Limit for one "--version" call; a candidate that exceeds it is skipped and the search goes on.
constexpr std::chrono::seconds Versionsgrenze{10};

// The places an installed server lies: the vendor's Debian package, then tar installations under /opt.
std::vector<fs::path> Kandidaten(const fs::path& wurzel) {
    std::vector<fs::path> kandidaten{wurzel / "usr" / "bin" / "mongod"};
    std::error_code kein;
    std::vector<fs::path> ordner;
    // A missing or unreadable "opt" folder sets the error code and ends the loop, leaving the
    // candidates found so far.
    for (fs::directory_iterator it(wurzel / "opt", kein), ende; !kein && it != ende; it.increment(kein))
        ordner.push_back(it->path());
    // Directory order is unspecified; sorting makes the choice between equal versions repeatable.
    std::sort(ordner.begin(), ordner.end());
    for (const auto& o : ordner)
        kandidaten.push_back(o / "bin" / "mongod");
    return kandidaten;
}

// Splits a version at its dots into numbers that can be compared: "8.0.4" gives {8, 0, 4}. A part
// that is empty or has trailing characters voids the whole text, and the result is empty.
std::vector<int> Zahlen(const std::string& version) {
    std::vector<int> zahlen;
    std::size_t von = 0;
    // The comparison includes the end so that a trailing dot is noticed: for "8." the second round
    // starts at position 2, finds an empty part and rejects the text.
    while (von <= version.size()) {
        const auto punkt = std::min(version.find('.', von), version.size());
        int zahl = 0;
        const auto* anfang = version.data() + von;
        const auto* ende = version.data() + punkt;
        if (anfang == ende || std::from_chars(anfang, ende, zahl).ptr != ende)
            return {};
        zahlen.push_back(zahl);
        von = punkt + 1;
    }
    return zahlen;
}

// The installed server at `pfad`, opened once without following any link: one of the installed
// places below `wurzel` (by its words, which name the real place as no link is followed), a regular file
// of root or of this user that neither group nor others may write. None otherwise.
std::optional<Velmora::Core::FileDescriptor> Oeffnen(const fs::path& pfad, const fs::path& wurzel) {
    // The path is judged by its words below, so a spelling with ".." or doubled separators is
    // refused before it could name another place.
    if (!pfad.is_absolute() || pfad.lexically_normal() != pfad)
        return std::nullopt;
    // Purely textual, without disk access: with root "/" the path "/opt/m8/bin/mongod" becomes the
    // four words "opt", "m8", "bin", "mongod".
    const auto relativ = pfad.lexically_relative(fs::absolute(wurzel).lexically_normal());
    std::vector<std::string> teile;
    for (const auto& teil : relativ)
        teile.push_back(teil.string());
    const bool paketort = teile == std::vector<std::string>{"usr", "bin", "mongod"};
    const bool optort = teile.size() == 4 && teile[0] == "opt" && teile[1] != ".." && teile[1] != "." &&
                        !teile[1].empty() && teile[2] == "bin" && teile[3] == "mongod";
    if (!paketort && !optort)
        return std::nullopt;
    try {
        // Opening comes before the check, so owner and rights are those of the opened file and not
        // of whatever the path names later.
        auto datei = Plattform::OhneVerknuepfungOeffnen(pfad);
        if (!Plattform::DateiGeschuetzt(datei.Get()))
            return std::nullopt;
        return datei;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

} // namespace

// Cuts the version at the first blank, line end, "-" or "+": "db version v8.0.4-rc1" gives
// "8.0.4". Two to four numbers are required, so a lone "8" yields none.
std::optional<std::string> MongoProgramm::VersionAus(std::string_view ausgabe) {
    constexpr std::string_view Marke = "db version v";
    const auto stelle = ausgabe.find(Marke);
    if (stelle == std::string_view::npos)
        return std::nullopt;
    auto rest = ausgabe.substr(stelle + Marke.size());
    rest = rest.substr(0, std::min(rest.find_first_of(" \t\r\n-+"), rest.size()));
    const std::string version(rest);
    const auto zahlen = Zahlen(version);
    if (zahlen.size() < 2 || zahlen.size() > 4)
        return std::nullopt;
    return version;
}

std::optional<VorhandenesMongo> MongoProgramm::VorhandeneInstallation(const fs::path& wurzel,
                                                                      Plattform::IProzessLaeufer* laeufer) {
    Plattform::ProzessLaeufer eigener;
    // Without a runner from the caller the local one is used; it must outlive the loop, as `lauf`
    // is a reference.
    auto& lauf = laeufer ? *laeufer : static_cast<Plattform::IProzessLaeufer&>(eigener);
    std::optional<VorhandenesMongo> gewaehlt;
    std::vector<int> gewaehlteZahlen;
    for (const auto& kandidat : Kandidaten(wurzel)) {
        // Only what the set-up would take is offered, and nothing else is run.
        if (!IstVorhandeneInstallation(kandidat, wurzel))
            continue;
        std::string ausgabe;
        try {
            ausgabe = lauf.Ausfuehren(kandidat, {"--version"}, Versionsgrenze).Ausgabe;
        } catch (const Plattform::ProzessNichtGestartet&) {
            continue;
        } catch (const Plattform::ProzessZeitueberschreitung&) {
            continue;
        }
        const auto version = VersionAus(ausgabe);
        if (!version)
            continue;
        const auto zahlen = Zahlen(*version);
        // front() is valid here because VersionAus returns only texts with at least two numbers.
        if (zahlen.front() < 8)
            continue;
        // Vectors compare number by number, so 8.0.10 beats 8.0.9, which a text comparison would
        // get wrong. On a tie the earlier candidate stays, with the "usr/bin" one first.
        if (!gewaehlt || zahlen > gewaehlteZahlen) {
            gewaehlt = VorhandenesMongo{kandidat.string(), *version};
            gewaehlteZahlen = zahlen;
        }
    }
    return gewaehlt;
}

bool MongoProgramm::IstVorhandeneInstallation(const fs::path& pfad, const fs::path& wurzel) {
    return Oeffnen(pfad, wurzel).has_value();
}

// False means only that the source was not accepted; failures while copying throw. The target's
// folder must already exist.
bool MongoProgramm::VorhandeneKopieren(const fs::path& pfad, const fs::path& wurzel, const fs::path& ziel) {
    const auto quelle = Oeffnen(pfad, wurzel);
    if (!quelle)
        return false;
    const fs::path neu = ziel.string() + ".neu";
    {
        // The inner block closes this descriptor before the rename, since Linux refuses to execute
        // a file that is still open for writing.
        const Velmora::Core::FileDescriptor aus(
            ::open(neu.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755));
        if (aus.Get() < 0)
            throw std::system_error(errno, std::generic_category(), neu.string());
        std::vector<char> puffer(1 << 16);
        for (;;) {
            const auto gelesen = ::read(quelle->Get(), puffer.data(), puffer.size());
            // A signal may interrupt the read before any byte arrives; that is no error and the
            // read is repeated.
            if (gelesen < 0 && errno == EINTR)
                continue;
            if (gelesen < 0)
                throw std::system_error(errno, std::generic_category(), pfad.string());
            if (gelesen == 0)
                break;
            aus.WriteAll(std::span<const char>(puffer.data(), static_cast<std::size_t>(gelesen)));
        }
        // Mode and content are settled under the temporary name, so the target name never shows an
        // unfinished program.
        if (::fchmod(aus.Get(), 0755) != 0 || ::fsync(aus.Get()) != 0)
            throw std::system_error(errno, std::generic_category(), neu.string());
    }
    fs::rename(neu, ziel);
    return true;
}

} // namespace Ordavin::Kern::Datenbankrechner
