/*
 * Turns a patient's fields into display names, a postcode and town line and the grouping key.
 * Verbinden does the joining for VollerName and PlzOrt, while Schluessel prefers the patient
 * number and otherwise passes both names through Normal, so that case and extra blanks do not
 * split one patient into two.
 */
#include "PatientDaten.h"

#include <Velmora.Core/Text.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Ordavin::Kern::Modell {
namespace {

namespace Text = Velmora::Core::Text;

bool Leer(const std::optional<std::string>& text) {
    return !text || Text::Trim(*text).empty();
}

} // namespace

std::string PatientDaten::Verbinden(std::string_view trenner,
                                    const std::vector<std::optional<std::string>>& texte) {
    std::string ergebnis;
    for (const auto& text : texte) {
        if (Leer(text))
            continue;
        if (!ergebnis.empty())
            ergebnis += trenner;
        ergebnis += Text::Trim(*text);
    }
    return ergebnis;
}

// For example, " anna  maria " is cut at each blank, the empty pieces are dropped, and the result
// is "ANNA MARIA".
std::string PatientDaten::Normal(const std::optional<std::string>& text) {
    if (!text)
        return {};
    std::string verbunden;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        const auto stueck = Text::Trim(rest.substr(0, blank));
        if (!stueck.empty()) {
            if (!verbunden.empty())
                verbunden += ' ';
            verbunden += stueck;
        }
        // The last piece has no blank behind it; without this exit npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (blank == std::string_view::npos)
            break;
        rest.remove_prefix(blank + 1);
    }
    // Character by character with the simple mapping: ß has no single upper-case letter and stays.
    std::string gross;
    const auto* s = reinterpret_cast<const std::uint8_t*>(verbunden.data());
    const auto laenge = static_cast<std::int32_t>(verbunden.size());
    for (std::int32_t i = 0; i < laenge;) {
        UChar32 c = 0;
        // Moves i past the whole UTF-8 sequence and makes c negative for malformed bytes, which
        // then become U+FFFD.
        U8_NEXT(s, i, laenge, c);
        Text::AppendUtf8(gross, static_cast<char32_t>(c < 0 ? 0xFFFD : u_toupper(c)));
    }
    return gross;
}

std::string PatientDaten::VollerName() const {
    return Verbinden(" ", {Titel, Vorname, Namenszusatz, Nachname});
}

std::string PatientDaten::ListenName() const {
    const std::string nachname(Text::Trim(Nachname));
    // Without a first name the comma is left out too.
    if (Leer(Vorname))
        return nachname;
    return nachname + ", " + std::string(Text::Trim(*Vorname));
}

std::optional<std::string> PatientDaten::PlzOrt() const {
    auto text = Verbinden(" ", {Postleitzahl, Ort});
    if (text.empty())
        return std::nullopt;
    return text;
}

std::string PatientDaten::Schluessel() const {
    using namespace std::chrono;
    // Years before 1850 count as no date: 1849 gives "-", 1850 gives the date text.
    const std::string datum = Geburtsdatum && Geburtsdatum->year() >= year(1850)
                                  ? Velmora::Core::Json::DateText(*Geburtsdatum)
                                  : "-";
    const std::string nummer = Nummer ? std::string(Text::Trim(*Nummer)) : std::string();
    // A number that is blank after trimming falls through to the names; surname Meier with no
    // first name or date gives "N|MEIER||-".
    if (!nummer.empty())
        return "P|" + nummer + "|" + datum;
    return "N|" + Normal(Nachname) + "|" + Normal(Vorname) + "|" + datum;
}

} // namespace Ordavin::Kern::Modell
