/*
 * Reads the argument list of one program start into a record, in a single pass from left to right.
 * Lesen trims each argument and tries it in a fixed order: framework argument, option, document
 * kind, path, and last an unknown entry that becomes a hint. Option and Wert take the name and the
 * inline value out of the same argument; a value can also come from the next argument, which the
 * loop then skips. The pass collects into locals, and the fields that belong to one kind of start
 * are filled only at the end, once that kind is settled.
 */
#include "Aufruf.h"

#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::Kern::Befehlszeile {
namespace {

namespace Text = Velmora::Core::Text;
using Dokumente::DokumentArten;

// Arguments are bytes, a file name of an older practice system perhaps Latin-1: a hint shows them as
// text, with U+FFFD where they are no UTF-8.
std::string Anfuehrung(std::string_view text) {
    return "„" + Text::ToValidUtf8(text) + "“";
}

std::string UnbekannteAngabe(std::string_view angabe) {
    return "Unbekannte Angabe " + Anfuehrung(angabe);
}

bool IstRahmenArgument(std::string_view argument) {
    // The length test comes first so that substr(2) stays within the text. Only the beginning is
    // compared: "--Velmora-x" matches just as "--velmora" does.
    return argument.size() >= 2 + Aufruf::RahmenWort.size() && argument.starts_with("--") &&
           Text::EqualsIgnoreAsciiCase(argument.substr(2, Aufruf::RahmenWort.size()), Aufruf::RahmenWort);
}

} // namespace

const Aufruf& Aufruf::Leer() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Aufruf leer;
    return leer;
}

// Reads the name only and does not check whether the program knows it: "--GDT=a.gdt" gives "gdt",
// "-?" gives "?", "-5" gives none. The slash form counts only where the caller allows it, because
// a path can begin with a slash too.
std::optional<std::string> Aufruf::Option(std::string_view argument, bool schraegstrichErlaubt) {
    std::string_view kandidat;
    if (argument.size() >= 2 && argument.starts_with("--"))
        kandidat = argument.substr(2);
    else if (argument.size() > 1 && argument.starts_with('-'))
        kandidat = argument.substr(1);
    else if (schraegstrichErlaubt && argument.size() > 1 && argument.starts_with('/'))
        kandidat = argument.substr(1);
    else
        return std::nullopt;

    // Without a separator find_first_of returns npos, and substr then keeps the whole text.
    kandidat = kandidat.substr(0, kandidat.find_first_of("=:"));
    if (kandidat == "?")
        return std::string("?");
    if (kandidat.empty() || !Text::IsAsciiLetter(kandidat.front()))
        return std::nullopt;
    // A second slash ends the match, so "/srv/a.gdt" is no option even with slashes allowed and
    // can still be read as a path.
    for (const char c : kandidat)
        if (!Text::IsAsciiLetter(c) && c != '-')
            return std::nullopt;
    return Text::AsciiLower(kandidat);
}

// Splits at the first separator only: "--gdt:C:\a.gdt" gives "C:\a.gdt", the colon of the drive
// staying in the value.
std::optional<std::string> Aufruf::Wert(std::string_view argument) {
    const auto start = argument.find_first_not_of("-/");
    if (start == std::string_view::npos)
        return std::nullopt;
    argument.remove_prefix(start);
    const auto trenner = argument.find_first_of("=:");
    if (trenner == std::string_view::npos)
        return std::nullopt;
    auto wert = Text::TrimBytes(argument.substr(trenner + 1));
    // Strips every quote at both ends, even if only one end has any. A value of nothing but quotes
    // becomes empty and counts as none.
    if (wert.starts_with('"') || wert.ends_with('"')) {
        const auto anfang = wert.find_first_not_of('"');
        wert = anfang == std::string_view::npos
                   ? std::string_view{}
                   : wert.substr(anfang, wert.find_last_not_of('"') - anfang + 1);
    }
    if (wert.empty())
        return std::nullopt;
    return std::string(wert);
}

bool Aufruf::SiehtAusWiePfad(std::string_view text) {
    if (text.find_first_of("\\/") != std::string_view::npos)
        return true;
    // The last dot needs at least one character after it: "a.gdt" looks like a path, "a." does
    // not.
    const auto punkt = text.rfind('.');
    return punkt != std::string_view::npos && punkt + 1 < text.size();
}

Aufruf Aufruf::Lesen(const std::vector<std::string>& argumente, bool schraegstrichErlaubt,
                     const Pfadnormalisierer& pfadNormalisieren) {
    auto art = Befehlszeile::Startart::Verwaltung;
    const Dokumente::IDokumentArt* dokumentArt = nullptr;
    std::optional<std::string> gdtDatei;
    std::optional<std::string> ergebnisdatei;
    std::optional<std::string> auftragsdatei;
    bool mitDaten = false;
    std::vector<std::string> hinweise;

    for (std::size_t i = 0; i < argumente.size(); ++i) {
        const auto argument = Text::TrimBytes(argumente[i]);
        if (argument.empty())
            continue;

        // The following argument, when it can serve as this option's value; taking it skips it.
        const auto naechstes = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argumente.size())
                return std::nullopt;
            // A text that reads as an option is no value: in "--gdt --hilfe" the second argument
            // stays in place for the next round.
            const auto kandidat = Text::TrimBytes(argumente[i + 1]);
            if (kandidat.empty() || Option(kandidat, schraegstrichErlaubt))
                return std::nullopt;
            return kandidat;
        };
        // Inline value, else the next argument: the file an option names.
        const auto dateiwert = [&]() -> std::optional<std::string> {
            if (const auto wert = Wert(argument))
                return pfadNormalisieren(*wert);
            if (const auto n = naechstes()) {
                ++i;
                return pfadNormalisieren(*n);
            }
            return std::nullopt;
        };

        // Must come before the option test: Option would accept such an argument as well, and it
        // would end as an unknown entry. A usable following argument is skipped with it.
        if (IstRahmenArgument(argument)) {
            if (naechstes())
                ++i;
            continue;
        }

        if (const auto option = Option(argument, schraegstrichErlaubt)) {
            if (*option == "gdt") {
                // A self-test already chosen is kept; the file is still collected but does not
                // reach the record.
                if (art != Befehlszeile::Startart::Selbsttest)
                    art = Befehlszeile::Startart::Dokument;
                if (const auto wert = Wert(argument)) {
                    // A next argument that names a document kind is not taken as the file; the
                    // loop reads it as the kind in its next round.
                    gdtDatei = pfadNormalisieren(*wert);
                } else if (const auto n = naechstes(); n && !DokumentArten::Finden(*n)) {
                    gdtDatei = pfadNormalisieren(*n);
                    ++i;
                }
            } else if (*option == "selbsttest") {
                art = Befehlszeile::Startart::Selbsttest;
                // Repeating the option without a file keeps the file named earlier.
                if (auto datei = dateiwert())
                    ergebnisdatei = std::move(datei);
            } else if (*option == "sicherung") {
                art = Befehlszeile::Startart::Sicherung;
            } else if (*option == "datenbankrechner") {
                art = Befehlszeile::Startart::Datenbankrechner;
                if (auto datei = dateiwert())
                    auftragsdatei = std::move(datei);
            } else if (*option == "datenbank-entfernen") {
                art = Befehlszeile::Startart::DatenbankEntfernen;
            } else if (*option == "mit-daten") {
                mitDaten = true;
            } else if (*option == "hilfe" || *option == "help" || *option == "h" || *option == "?") {
                // Help replaces only the default start, and every other kind of start given later
                // replaces help.
                if (art == Befehlszeile::Startart::Verwaltung)
                    art = Befehlszeile::Startart::Hilfe;
            } else {
                hinweise.push_back(UnbekannteAngabe(argument));
            }
            continue;
        }

        if (const auto* gefunden = DokumentArten::Finden(argument)) {
            // The first kind named wins. Naming the same one again is no conflict, and a different
            // one only adds a hint.
            if (dokumentArt == nullptr)
                dokumentArt = gefunden;
            else if (dokumentArt != gefunden)
                hinweise.push_back("Zwei Arten angegeben (" + Anfuehrung(dokumentArt->Schluessel()) +
                                   " und " + Anfuehrung(gefunden->Schluessel()) + ") – es gilt " +
                                   Anfuehrung(dokumentArt->Schluessel()));
            if (art == Befehlszeile::Startart::Verwaltung || art == Befehlszeile::Startart::Hilfe)
                art = Befehlszeile::Startart::Dokument;
            continue;
        }

        if (SiehtAusWiePfad(argument)) {
            // After the self-test option a bare path is the report file, unless one is already
            // set. In every other case it is the GDT file and turns the start into a document
            // start.
            if (art == Befehlszeile::Startart::Selbsttest) {
                if (!ergebnisdatei)
                    ergebnisdatei = pfadNormalisieren(argument);
            } else if (!gdtDatei) {
                gdtDatei = pfadNormalisieren(argument);
                art = Befehlszeile::Startart::Dokument;
            } else {
                hinweise.push_back("Mehr als eine GDT-Datei angegeben – es gilt " + Anfuehrung(*gdtDatei));
                art = Befehlszeile::Startart::Dokument;
            }
            continue;
        }

        hinweise.push_back(UnbekannteAngabe(argument));
    }

    Aufruf aufruf;
    aufruf.Startart = art;
    if (art == Befehlszeile::Startart::Dokument) {
        aufruf.Art = dokumentArt;
        aufruf.GdtDatei = std::move(gdtDatei);
    }
    if (art == Befehlszeile::Startart::Selbsttest)
        aufruf.Ergebnisdatei = std::move(ergebnisdatei);
    if (art == Befehlszeile::Startart::Datenbankrechner)
        aufruf.Auftragsdatei = std::move(auftragsdatei);
    // Decided after the loop, so "--mit-daten" may stand before or after "--datenbank-entfernen";
    // with any other start it has no effect.
    aufruf.MitDaten = art == Befehlszeile::Startart::DatenbankEntfernen && mitDaten;
    aufruf.Hinweise = std::move(hinweise);
    return aufruf;
}

} // namespace Ordavin::Kern::Befehlszeile
