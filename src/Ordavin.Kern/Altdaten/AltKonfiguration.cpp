/*
 * Finds the old program's JSON settings and turns them into an `AltKonfiguration`. `Lesen` tries
 * the candidates of `Orte` in order and returns the first that `LesenAus` accepts. `LesenAus`
 * reads the bytes, decodes them, parses them leniently and fetches each value through `Wert`,
 * after which small helpers give port, character set and paths their form. A file that cannot be
 * used yields nothing at all, while an unusable value only leaves its own field absent. An object
 * without a single known key still counts as a configuration and ends the search.
 */
#include "AltKonfiguration.h"

#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Velmora.Core/Text.h>
#include <fstream>
#include <sstream>

namespace Ordavin::Kern::Altdaten {
namespace {

namespace fs = std::filesystem;
using Gdt::GdtZeichensatz;
using Plattform::BekannteOrdner;
using Plattform::BekannterOrdner;
using Velmora::Core::JsonValue;

// Binary mode keeps the bytes as they are, which the decoding by byte order mark depends on.
std::optional<std::string> DateiLesen(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    if (!ein)
        return std::nullopt;
    std::ostringstream inhalt;
    // An empty file sets the fail bit on `inhalt`, not on `ein`, and so comes back as an empty
    // string rather than none.
    inhalt << ein.rdbuf();
    if (ein.bad())
        return std::nullopt;
    return std::move(inhalt).str();
}

// A whole number as a port: digits with an optional sign and white space around, nothing else.
std::optional<std::int32_t> Portnummer(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto ziffern = Velmora::Core::Text::Trim(*text);
    bool negativ = false;
    if (!ziffern.empty() && (ziffern.front() == '+' || ziffern.front() == '-')) {
        negativ = ziffern.front() == '-';
        ziffern.remove_prefix(1);
    }
    // A JSON number arrives as its text in the file, so 5432 and "5432" are equal here, but 5432.0
    // and 1e3 give none.
    if (ziffern.empty() || ziffern.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t wert = 0;
    for (const char z : ziffern) {
        wert = wert * 10 + (z - '0');
        // Checked after each digit, so that a text of any length stops before 64 bits overflow;
        // "2147483648" is the first value refused.
        if (wert > INT32_MAX)
            return std::nullopt;
    }
    if (negativ || wert <= 0)
        return std::nullopt;
    return static_cast<std::int32_t>(wert);
}

// The match is exact, letter case included: "Ibm" is known, "ibm" gives none. The numbers 1 to 3
// work with or without quotes in the file.
std::optional<GdtZeichensatz> ZeichensatzAus(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    if (*text == "1" || *text == "Ascii")
        return GdtZeichensatz::SiebenBit;
    if (*text == "2" || *text == "Ibm")
        return GdtZeichensatz::Cp437;
    if (*text == "3" || *text == "Iso8859")
        return GdtZeichensatz::Iso88591;
    return std::nullopt;
}

bool IstTrenner(char c) {
    return c == '\\' || c == '/';
}

// Sorvenic wrote Windows paths: a rooted file name stands alone, otherwise a backslash joins, unless
// the folder ends with a separator already. A folder of this system's form ("/…") is joined with "/".
std::optional<std::string> Pfad(const std::optional<std::string>& ordner,
                                const std::optional<std::string>& name) {
    if (!ordner || !name)
        return std::nullopt;
    const bool laufwerk =
        name->size() >= 2 && Velmora::Core::Text::IsAsciiLetter((*name)[0]) && (*name)[1] == ':';
    // `front` and `back` need non-empty texts; `Wert` ensures that by giving none for a blank
    // string.
    if (IstTrenner(name->front()) || laufwerk)
        return *name;
    if (IstTrenner(ordner->back()))
        return *ordner + *name;
    // "C:\Gdt" and "in.gdt" become "C:\Gdt\in.gdt"; "/srv/gdt" and "in.gdt" become
    // "/srv/gdt/in.gdt".
    return *ordner + (ordner->front() == '/' ? "/" : "\\") + *name;
}

} // namespace

std::optional<std::string> AltKonfiguration::Wert(const JsonValue& wurzel, std::string_view schluessel) {
    for (const auto& [name, wert] : wurzel.members) {
        if (!Velmora::Core::Text::EqualsIgnoreAsciiCase(name, schluessel))
            continue;
        if (wert.IsNumber())
            return wert.text;
        // The search ends here instead of going on to a later spelling: with "port": null before
        // "Port": 5432 the result is none.
        if (!wert.IsString())
            return std::nullopt;
        const auto text = Velmora::Core::Text::Trim(wert.text);
        if (text.empty())
            return std::nullopt;
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<AltKonfiguration> AltKonfiguration::LesenAus(const fs::path& datei) {
    // With an error code `exists` does not throw; a place that cannot be examined counts as having
    // no file.
    std::error_code fehler;
    if (!fs::exists(datei, fehler))
        return std::nullopt;
    const auto bytes = DateiLesen(datei);
    if (!bytes)
        return std::nullopt;
    const auto text = Velmora::Core::Text::FromBytesWithByteOrderMark(*bytes);
    if (!text)
        return std::nullopt;
    JsonValue wurzel;
    try {
        Velmora::Core::JsonReadOptions optionen;
        // Strict JSON refuses comments and trailing commas, and a single one would cost the whole
        // configuration.
        optionen.allowComments = true;
        optionen.allowTrailingCommas = true;
        optionen.replaceLoneSurrogates = true;
        wurzel = Velmora::Core::ReadJson(*text, optionen);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!wurzel.IsObject())
        return std::nullopt;
    AltKonfiguration konfiguration;
    konfiguration.Port = Portnummer(Wert(wurzel, "Port"));
    konfiguration.Zeichensatz = ZeichensatzAus(Wert(wurzel, "Encoding"));
    konfiguration.Server = Wert(wurzel, "Server");
    // Both parts are needed: a folder without a file name, or the reverse, gives no path.
    konfiguration.Importdatei = Pfad(Wert(wurzel, "ImportPath"), Wert(wurzel, "ImportFileName"));
    konfiguration.Exportdatei = Pfad(Wert(wurzel, "ExportPath"), Wert(wurzel, "ExportFileName"));
    return konfiguration;
}

std::vector<fs::path> AltKonfiguration::Orte() {
    std::vector<fs::path> orte;
    for (const auto ordner :
         {BekannterOrdner::GemeinsameAnwendungsdaten, BekannterOrdner::LokaleAnwendungsdaten}) {
        fs::path pfad;
        try {
            pfad = BekannteOrdner::Pfad(ordner);
        } catch (const std::exception&) {
            // A user without a home folder has no per-user place; the other place still counts.
        }
        // After an exception `pfad` is still empty, so this one test skips the folder in that case
        // as well.
        if (!pfad.empty())
            orte.push_back(pfad / "Sorvenic" / Dateiname);
    }
    return orte;
}

std::optional<AltKonfiguration> AltKonfiguration::Lesen() {
    // A broken file in the first place does not end the search; the next place is tried.
    for (const auto& datei : Orte()) {
        if (auto konfiguration = LesenAus(datei))
            return konfiguration;
    }
    return std::nullopt;
}

} // namespace Ordavin::Kern::Altdaten
