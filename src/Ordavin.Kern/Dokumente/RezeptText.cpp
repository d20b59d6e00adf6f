/*
 * Turns a prescription into lines of German text. Zeilen assembles the whole and draws on the
 * other methods: Position for each herb, Summe for the totals and Darreichung for the heading.
 * Position and Summe both format through Menge, so an amount looks the same in a line and in a
 * total. Nothing is stored between calls; each result depends on the arguments alone.
 */
#include "RezeptText.h"

#include "Textzeilen.h"

#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::Kern::Dokumente {
namespace {

namespace Text = Velmora::Core::Text;

bool Leer(const std::optional<std::string>& text) {
    return !text || Text::Trim(*text).empty();
}

/// The largest amount the decimal holds: 96 bits of digits, no places after the point.
Velmora::Core::Dezimal GroessteMenge() {
    // This is 2^96 - 1 = 79228162514264337593543950335. The shift needs the 128-bit type, as 96
    // exceeds the width of the built-in integers.
    return Velmora::Core::Dezimal::FromParts(false, (Velmora::Core::UInt128(1) << 96) - 1, 0);
}

} // namespace

std::string RezeptText::Darreichung(Modell::Darreichungsform form) {
    switch (form) {
    case Modell::Darreichungsform::Rohdroge:
        return "Rohdroge";
    case Modell::Darreichungsform::Granulat:
        return "Granulat";
    case Modell::Darreichungsform::Tropfen:
        return "Tropfen";
    // Any value other than the three above still gets a readable text, so headings and hints have
    // no gap.
    default:
        return "ohne Darreichungsform";
    }
}

std::optional<std::string> RezeptText::Menge(const std::optional<Velmora::Core::Dezimal>& menge,
                                             const std::optional<std::string>& einheit) {
    if (!menge)
        return std::nullopt;
    // Trimming removes the blank left over when there is no unit: 4.5 with "g" gives "4,5 g",
    // without a unit "4,5".
    return std::string(Text::Trim(Velmora::Core::GermanFormat::Amount(*menge) + " " + einheit.value_or("")));
}

std::string RezeptText::Position(const Modell::Position& position) {
    std::string zeile = position.Name;
    // A position without an amount shows its name alone, and its unit is dropped as well.
    if (const auto menge = Menge(position.Menge, position.Einheit))
        zeile += " " + *menge;
    if (!Leer(position.Hinweis))
        zeile += " (" + std::string(Text::Trim(*position.Hinweis)) + ")";
    return zeile;
}

std::optional<std::string> RezeptText::Summe(const std::vector<Modell::Position>& positionen) {
    // Groups keep the order of their first positions; units compare exactly after trimming.
    struct Gruppe {
        std::string einheit;
        Velmora::Core::Dezimal menge;
        bool zuGross;
    };
    std::vector<Gruppe> gruppen;
    for (const auto& p : positionen) {
        // Missing, zero and negative amounts do not count, so a group's total can only grow.
        if (!p.Menge || *p.Menge <= Velmora::Core::Dezimal(0))
            continue;
        if (p.Einheit && Text::EqualsIgnoreAsciiCase(*p.Einheit, "OP"))
            continue;
        // A missing unit and a blank one both become "" and share a group, whereas "g" and "G"
        // stay apart.
        const std::string einheit(Text::Trim(p.Einheit.value_or("")));
        auto gruppe =
            std::find_if(gruppen.begin(), gruppen.end(), [&](const auto& g) { return g.einheit == einheit; });
        if (gruppe == gruppen.end()) {
            gruppen.push_back({einheit, *p.Menge, false});
        } else if (!gruppe->zuGross) {
            try {
                gruppe->menge += *p.Menge;
            } catch (const Velmora::Core::DezimalFehler&) {
                // Later amounts of this unit are then skipped. As every amount is positive, "mehr
                // als" remains true whatever follows.
                gruppe->zuGross = true;
            }
        }
    }
    if (gruppen.empty())
        return std::nullopt;
    // 3 g, 10 ml and 2 g become "5 g · 10 ml".
    std::string summe;
    for (const auto& gruppe : gruppen) {
        if (!summe.empty())
            summe += " · ";
        // A total beyond the decimal's range still says what is true of it, so that the answer to the
        // practice system and the mail keep their lines.
        summe += gruppe.zuGross ? "mehr als " + *Menge(GroessteMenge(), gruppe.einheit)
                                : *Menge(gruppe.menge, gruppe.einheit);
    }
    return summe;
}

std::vector<std::string> RezeptText::Zeilen(const Modell::Rezept& rezept) {
    std::vector<std::string> zeilen;
    // Such a prescription consists of its old text alone; no heading, positions or totals are
    // added. A missing text is treated as an empty one and gives a single empty line.
    if (rezept.Herkunft == Modell::RezeptHerkunft::Altversion) {
        // Exactly as taken over: split at line feeds only, nothing trimmed, empty lines kept.
        const std::string_view text = rezept.AltText ? std::string_view(*rezept.AltText) : std::string_view();
        // The pieces are views into `rezept.AltText`, so each is copied into a string of its own
        // before being returned.
        for (const auto zeile : Zeilenweise(text))
            zeilen.emplace_back(zeile);
        return zeilen;
    }
    zeilen.push_back("Rp. (" + Darreichung(rezept.Darreichungsform) + "):");
    for (const auto& r : rezept.Rezepturen)
        zeilen.push_back("Rezeptur: " + r.Name);
    for (const auto& p : rezept.Positionen)
        zeilen.push_back(Position(p));
    // The line is left out entirely when no position counts towards a total.
    if (const auto summe = Summe(rezept.Positionen))
        zeilen.push_back("Summe je Tagesdosis: " + *summe);
    // A missing number and one below 1 both leave the line out.
    if (rezept.AnzahlTagesdosen && *rezept.AnzahlTagesdosen >= 1)
        zeilen.push_back("Anzahl Tagesdosen: " + std::to_string(*rezept.AnzahlTagesdosen));
    if (!Leer(rezept.Zubereitungshinweis))
        zeilen.push_back("Zubereitung: " + std::string(Text::Trim(*rezept.Zubereitungshinweis)));
    if (!Leer(rezept.Einnahmehinweis))
        zeilen.push_back("Einnahme: " + std::string(Text::Trim(*rezept.Einnahmehinweis)));
    return zeilen;
}

} // namespace Ordavin::Kern::Dokumente
