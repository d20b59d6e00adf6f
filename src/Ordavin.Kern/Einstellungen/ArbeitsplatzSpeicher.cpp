#include "ArbeitsplatzSpeicher.h"

#include "ArbeitsplatzJson.h"

#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/FileLock.h>
#include <Velmora.Core/Text.h>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Einstellungen {
namespace {

namespace fs = std::filesystem;
using Plattform::BekannteOrdner;
using Plattform::BekannterOrdner;

constexpr std::string_view Bibliothek = "Bibliothek";

fs::path Einstellungsdatei(const std::optional<fs::path>& datei) {
    return datei ? *datei : ArbeitsplatzSpeicher::Ordner() / ArbeitsplatzSpeicher::Dateiname;
}

[[noreturn]] void LesefehlerWerfen(const fs::path& datei) {
    throw fs::filesystem_error("Die Einstellungen des Arbeitsplatzes lassen sich nicht lesen", datei,
                               std::error_code(errno, std::generic_category()));
}

std::string DateiLesen(const fs::path& datei) {
    const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        LesefehlerWerfen(datei);
    std::string inhalt;
    char puffer[16384];
    for (;;) {
        const auto gelesen = ::read(fd, puffer, sizeof puffer);
        if (gelesen == 0)
            break;
        if (gelesen < 0) {
            if (errno == EINTR)
                continue;
            const int fehler = errno;
            ::close(fd);
            errno = fehler;
            LesefehlerWerfen(datei);
        }
        inhalt.append(puffer, static_cast<std::size_t>(gelesen));
    }
    ::close(fd);
    return inhalt;
}

// The file is UTF-8, perhaps with a byte-order mark. Bytes that are no UTF-8 (a name typed in another
// editor) become U+FFFD rather than costing the workstation its whole set-up.
std::string AlsText(std::string bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    return Velmora::Core::Text::ToValidUtf8(bytes);
}

std::string Zeitstempel() {
    const auto jetzt = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm ortszeit{};
    ::localtime_r(&jetzt, &ortszeit);
    char text[32];
    const auto laenge = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &ortszeit);
    return std::string(text, laenge);
}

// Keeps the broken file next to the new one for whoever wants to look into it; when even that fails
// it stays where it is, and the next save replaces it.
void Beiseitelegen(const fs::path& datei) {
    auto ziel = datei;
    ziel += ".defekt-" + Zeitstempel();
    std::error_code ignoriert;
    fs::rename(datei, ziel, ignoriert);
}

// None where nothing is, also below a plain file where a folder should be (as `fs::exists` sees it).
std::optional<Dateistand> StandVon(const fs::path& datei, std::error_code& fehler) {
    fehler.clear();
    struct stat info {};
    if (::stat(datei.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            fehler = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    const auto ns = [](const timespec& zeit) {
        return static_cast<std::int64_t>(zeit.tv_sec) * 1'000'000'000 + zeit.tv_nsec;
    };
    return Dateistand{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

} // namespace

fs::path ArbeitsplatzSpeicher::Ordner() {
    if (const auto test = BekannteOrdner::Prozessumgebung("ORDAVIN_TESTORDNER"); test && !test->empty())
        return fs::absolute(*test).lexically_normal();
    static const fs::path standard = [] {
        const auto daten = BekannteOrdner::Pfad(BekannterOrdner::LokaleAnwendungsdaten);
        auto neu = daten / "Velmora" / "Ordavin";
        Umziehen(daten / "Ordavin", neu);
        return neu;
    }();
    return standard;
}

ArbeitsplatzEinstellungen ArbeitsplatzSpeicher::Laden(const std::optional<fs::path>& datei) {
    return Lesen(datei).Einstellungen.value_or(ArbeitsplatzEinstellungen{});
}

ArbeitsplatzSpeicher::Gelesen ArbeitsplatzSpeicher::Lesen(const std::optional<fs::path>& datei) {
    const auto pfad = Einstellungsdatei(datei);
    Gelesen gelesen;
    gelesen.Stand = Stand(pfad);
    if (!gelesen.Stand)
        return gelesen;
    const auto text = AlsText(DateiLesen(pfad));
    try {
        gelesen.Einstellungen = ArbeitsplatzJson::Lesen(text);
    } catch (const JsonFormFehler&) {
        Beiseitelegen(pfad);
    }
    return gelesen;
}

std::optional<Dateistand> ArbeitsplatzSpeicher::Stand(const std::optional<fs::path>& datei) {
    const auto pfad = Einstellungsdatei(datei);
    std::error_code fehler;
    auto stand = StandVon(pfad, fehler);
    if (fehler)
        throw fs::filesystem_error("Die Einstellungen des Arbeitsplatzes lassen sich nicht lesen", pfad,
                                   fehler);
    return stand;
}

ArbeitsplatzSpeicher::Gelesen ArbeitsplatzSpeicher::Aendern(
    const std::function<ArbeitsplatzEinstellungen(const std::optional<ArbeitsplatzEinstellungen>&)>&
        aenderung,
    const std::optional<fs::path>& datei) {
    const auto pfad = fs::absolute(Einstellungsdatei(datei));
    fs::create_directories(pfad.parent_path());
    auto sperrdatei = pfad;
    sperrdatei += Sperrendung;
    const Velmora::Core::ExclusiveFileLock sperre(sperrdatei);
    Gelesen jetzt;
    try {
        jetzt = Lesen(pfad);
    } catch (const fs::filesystem_error&) {
        // A file this user cannot read is replaced by the change, as the start's message promises.
    }
    Gelesen geschrieben;
    geschrieben.Einstellungen = aenderung(jetzt.Einstellungen);
    if (geschrieben.Einstellungen == jetzt.Einstellungen)
        return jetzt;
    Speichern(*geschrieben.Einstellungen, pfad);
    // Taken while no other writer can move in; when it cannot be taken, the file is merely read again.
    std::error_code egal;
    geschrieben.Stand = StandVon(pfad, egal);
    return geschrieben;
}

void ArbeitsplatzSpeicher::Speichern(const ArbeitsplatzEinstellungen& einstellungen,
                                     const std::optional<fs::path>& datei) {
    const auto pfad = fs::absolute(Einstellungsdatei(datei));
    fs::create_directories(pfad.parent_path());
    // A failed move leaves the ".neu" file next to the unchanged settings, whole and readable; the next
    // save replaces it.
    Velmora::Core::WriteFileAtomically(pfad, ArbeitsplatzJson::Schreiben(einstellungen), ".neu", 0600,
                                       Velmora::Core::FailedRename::KeepTemporary);
}

void ArbeitsplatzSpeicher::Umziehen(const fs::path& alt, const fs::path& neu) {
    std::error_code fehler;
    const auto neueDatei = neu / Dateiname;
    if (fs::exists(neueDatei, fehler) || fehler)
        return;
    if (!fs::exists(alt / Dateiname, fehler) || fehler)
        return;
    fs::create_directories(neu, fehler);
    if (fehler)
        return;
    if (!fs::copy_file(alt / Dateiname, neueDatei, fs::copy_options::none, fehler) || fehler)
        return;
    // The copy takes the old file's mode; the settings file is its owner's alone, as when it is saved.
    fs::permissions(neueDatei, fs::perms::owner_read | fs::perms::owner_write, fehler);
    if (!fs::is_directory(alt / Bibliothek, fehler) || fehler)
        return;
    if (fs::exists(neu / Bibliothek, fehler) || fehler)
        return;
    fs::rename(alt / Bibliothek, neu / Bibliothek, fehler);
}

} // namespace Ordavin::Kern::Einstellungen
