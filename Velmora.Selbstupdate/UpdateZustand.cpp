/*
 * Keeps the self-update's memory between runs: loads it from a JSON file, saves it back, and
 * answers from it whether a version may be offered or applied. Loading goes from the raw bytes
 * through the JSON form check to the fields, and a failure on that way ends in a warning and an
 * empty state. The methods that change the state work in memory only, so a change lasts only once
 * Speichern is called.
 */
#include "UpdateZustand.h"

#include "Uhr.h"
#include "Zeittext.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace Velmora::Selbstupdate {
namespace {

namespace fs = std::filesystem;
using Velmora::Core::JsonValue;

// A failure of the disk while reading: worth another attempt, unlike a file that is no state.
class Lesefehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads with the system calls themselves, so that open and read failures become Lesefehler, the
// one kind that Laden tries again.
std::string DateiLesen(const std::string& pfad) {
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Lesefehler("Die Datei lässt sich nicht öffnen: " +
                         std::error_code(errno, std::generic_category()).message());
    std::string inhalt;
    char puffer[8192];
    for (;;) {
        const auto n = ::read(fd, puffer, sizeof puffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the read before any data came; that is no disk error, so the
            // read is repeated.
            if (errno == EINTR)
                continue;
            // Taken before close, which may overwrite errno.
            const std::error_code fehler(errno, std::generic_category());
            ::close(fd);
            throw Lesefehler("Die Datei lässt sich nicht lesen: " + fehler.message());
        }
        inhalt.append(puffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return inhalt;
}

[[noreturn]] void Formfehler(std::string_view name) {
    throw std::runtime_error("„" + std::string(name) + "“ hat nicht die Form des Zustands.");
}

// A missing member and null both mean "no value"; any other type than a string is refused, not
// converted.
std::optional<std::string> Text(const JsonValue& objekt, std::string_view name) {
    const auto* wert = objekt.Find(name);
    if (!wert || wert->IsNull())
        return std::nullopt;
    if (!wert->IsString())
        Formfehler(name);
    return wert->text;
}

// Builds on Text, which already refuses a value that is no string; a string that is no readable
// time is refused here.
std::optional<Velmora::Core::Instant> Zeit(const JsonValue& objekt, std::string_view name) {
    const auto text = Text(objekt, name);
    if (!text)
        return std::nullopt;
    const auto zeit = Zeittext::IsoLesen(*text);
    if (!zeit)
        Formfehler(name);
    return zeit;
}

// Called from within the catch blocks of Laden and Speichern, where an exception of the log would
// otherwise escape to their callers.
void Melden(const Protokoll& melde, ProtokollEbene ebene, const std::string& text,
            std::exception_ptr ausnahme) {
    if (!melde)
        return;
    try {
        melde(ebene, text, ausnahme);
    } catch (...) {
        // Reporting must not turn a tolerated failure into one that is not.
    }
}

void Schreiben(Velmora::Core::JsonWriter& w, const std::optional<std::string>& text) {
    if (text)
        w.String(*text);
    else
        w.Null();
}

void Schreiben(Velmora::Core::JsonWriter& w, const std::optional<Velmora::Core::Instant>& zeit) {
    if (zeit)
        w.String(Zeittext::Iso(*zeit));
    else
        w.Null();
}

} // namespace

// "daten" and "daten/" give the same path. The bare name for an empty folder is relative, so it
// depends on the process's current directory.
std::string UpdateZustand::Pfad(std::string_view ordner) {
    if (ordner.empty())
        return std::string(Dateiname);
    std::string pfad(ordner);
    if (!pfad.ends_with('/'))
        pfad += '/';
    return pfad + std::string(Dateiname);
}

UpdateZustand UpdateZustand::Laden(std::string_view ordner, const Protokoll& melde) {
    const auto pfad = Pfad(ordner);
    for (int versuch = 1;; ++versuch) {
        try {
            std::error_code fehler;
            // Only a file known to be missing ends quietly here. When the lookup itself fails, the
            // code goes on to open the file, so that the failure is retried and reported.
            if (!fs::exists(pfad, fehler) && !fehler)
                return {};
            auto text = DateiLesen(pfad);
            // Cuts a UTF-8 byte order mark, which a text editor may have put in front, before the
            // text is parsed.
            if (text.starts_with("\xEF\xBB\xBF"))
                text.erase(0, 3);
            return AusJson(text);
        } catch (const Lesefehler&) {
            // Attempts 1 and 2 wait and repeat, the third gives up: at most two waits, 400 ms
            // together.
            if (versuch < 3) {
                Uhr::Aktuell()->Warten(std::chrono::milliseconds(200));
                continue;
            }
            Melden(melde, ProtokollEbene::Warnung, "Zustand des Selbst-Updates (" + pfad + ") nicht lesbar",
                   std::current_exception());
            return {};
        } catch (...) {
            // Reached by a text of the wrong form, among others; reading the same bytes again
            // would not help, so there is no second attempt.
            Melden(melde, ProtokollEbene::Warnung, "Zustand des Selbst-Updates (" + pfad + ") nicht lesbar",
                   std::current_exception());
            return {};
        }
    }
}

void UpdateZustand::Speichern(std::string_view ordner, const Protokoll& melde) const {
    const auto pfad = Pfad(ordner);
    try {
        // An empty folder text stands for the current directory, so there is nothing to create.
        if (!ordner.empty())
            fs::create_directories(fs::path(ordner));
        Velmora::Core::WriteFileAtomically(pfad, Json());
    } catch (...) {
        Melden(melde, ProtokollEbene::Warnung, "Zustand des Selbst-Updates (" + pfad + ") nicht gespeichert",
               std::current_exception());
    }
}

// Each name must match the one AusJson looks up. A mismatch raises no error, since a missing
// member reads as absent, and the value would be lost at the next load.
std::string UpdateZustand::Json() const {
    Velmora::Core::JsonWriter w;
    w.BeginObject();
    w.Name("FeedBasis");
    Schreiben(w, FeedBasis);
    w.Name("FeedVersionen").BeginArray();
    for (const auto& version : FeedVersionen)
        w.String(version);
    w.EndArray();
    w.Name("FeedGelesenUtc");
    Schreiben(w, FeedGelesenUtc);
    w.Name("FeedAusgestelltUtc");
    Schreiben(w, FeedAusgestelltUtc);
    w.Name("HoechsteVersion");
    Schreiben(w, HoechsteVersion);
    w.Name("Eingespielt");
    Schreiben(w, Eingespielt);
    w.Name("FehlgeschlagenVersion");
    Schreiben(w, FehlgeschlagenVersion);
    w.Name("FehlgeschlagenUtc");
    Schreiben(w, FehlgeschlagenUtc);
    w.Name("StartVersion");
    Schreiben(w, StartVersion);
    w.Name("OffeneStarts").Int(OffeneStarts);
    w.EndObject();
    return w.Take();
}

// Finds members by name, so their order does not matter and unknown ones are ignored. The state is
// returned only after all members passed; one malformed member rejects the whole text.
UpdateZustand UpdateZustand::AusJson(std::string_view json) {
    const auto wurzel = Velmora::Core::ReadJson(json);
    UpdateZustand zustand;
    if (wurzel.IsNull())
        return zustand;
    if (!wurzel.IsObject())
        throw std::runtime_error("Der Zustand ist kein JSON-Objekt.");
    zustand.FeedBasis = Text(wurzel, "FeedBasis");
    if (const auto* versionen = wurzel.Find("FeedVersionen"); versionen && !versionen->IsNull()) {
        if (!versionen->IsArray())
            Formfehler("FeedVersionen");
        for (const auto& version : versionen->elements) {
            if (!version.IsString())
                Formfehler("FeedVersionen");
            zustand.FeedVersionen.push_back(version.text);
        }
    }
    zustand.FeedGelesenUtc = Zeit(wurzel, "FeedGelesenUtc");
    zustand.FeedAusgestelltUtc = Zeit(wurzel, "FeedAusgestelltUtc");
    zustand.HoechsteVersion = Text(wurzel, "HoechsteVersion");
    zustand.Eingespielt = Text(wurzel, "Eingespielt");
    zustand.FehlgeschlagenVersion = Text(wurzel, "FehlgeschlagenVersion");
    zustand.FehlgeschlagenUtc = Zeit(wurzel, "FehlgeschlagenUtc");
    zustand.StartVersion = Text(wurzel, "StartVersion");
    if (const auto* starts = wurzel.Find("OffeneStarts"); starts && !starts->IsNull()) {
        std::int32_t wert = 0;
        const auto& roh = starts->text;
        // The number must be consumed to its last character as an integer: for "1.5" parsing stops
        // at the point, and the member is refused.
        if (!starts->IsNumber() ||
            std::from_chars(roh.data(), roh.data() + roh.size(), wert).ptr != roh.data() + roh.size())
            Formfehler("OffeneStarts");
        zustand.OffeneStarts = wert;
    }
    return zustand;
}

// A state without a stored base counts as different too. Clearing FeedGelesenUtc matters for
// Freigegeben: it suspends the list test there, which would otherwise refuse every version against
// the emptied list.
void UpdateZustand::FeedBasisAbgleichen(std::string_view basis) {
    if (FeedBasis && *FeedBasis == basis)
        return;
    FeedBasis = std::string(basis);
    FeedVersionen.clear();
    FeedGelesenUtc.reset();
    FeedAusgestelltUtc.reset();
}

bool UpdateZustand::Freigegeben(const Paket::SemanticVersion& version) const {
    const auto text = version.ToString();
    // Compares texts, so the list must hold versions spelled as ToString writes them. Once a list
    // has been read, an empty one releases nothing.
    if (FeedGelesenUtc && std::find(FeedVersionen.begin(), FeedVersionen.end(), text) == FeedVersionen.end())
        return false;
    // The cap itself is still allowed: with "2.3.0", version 2.3.0 passes and 2.4.0 does not. A
    // cap that cannot be parsed sets no limit.
    if (HoechsteVersion)
        if (const auto hoechste = Paket::SemanticVersion::Parse(*HoechsteVersion))
            return !(version > *hoechste);
    return true;
}

std::optional<Velmora::Core::Instant> UpdateZustand::GesperrtBisUtc(const Paket::SemanticVersion& version,
                                                                    Velmora::Core::Instant jetzt) const {
    constexpr auto Sperrzeit = std::chrono::hours(24);
    // Applies only to the version that failed. After a failure on Monday at 10:00, a call on
    // Tuesday at 09:59 returns Tuesday 10:00, and one at 10:00 returns none.
    if (FehlgeschlagenVersion && *FehlgeschlagenVersion == version.ToString() && FehlgeschlagenUtc &&
        jetzt - *FehlgeschlagenUtc < Sperrzeit)
        return *FehlgeschlagenUtc + Sperrzeit;
    return std::nullopt;
}

bool Startwaechter::StartZaehlen(UpdateZustand& zustand, std::string_view version) {
    if (!zustand.StartVersion || *zustand.StartVersion != version) {
        zustand.StartVersion = std::string(version);
        zustand.OffeneStarts = 0;
    }
    // Tested before this start is counted: the first three starts see 0, 1 and 2, so the third is
    // the first to return true.
    const bool wiederholt = zustand.OffeneStarts > 1;
    // Stops at the largest value, because overflow of a signed integer is undefined.
    if (zustand.OffeneStarts < std::numeric_limits<std::int32_t>::max())
        ++zustand.OffeneStarts;
    return wiederholt;
}

} // namespace Velmora::Selbstupdate
