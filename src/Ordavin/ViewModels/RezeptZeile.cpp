/*
 * Turns a stored prescription into the texts of its list row: a date line, a title and a subtitle.
 * The three functions work from the record alone and keep no state. A taken-over prescription goes
 * its own way: its title is searched for in its free text, and its subtitle leaves out the dosage
 * form.
 */
#include "RezeptZeile.h"

#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <vector>

namespace Ordavin::ViewModels {

namespace {

// The size test comes first, so a line of one letter is not read past its end. "Rp.", "RP:" and a
// bare "rp" all match.
bool IstRpZeile(std::string_view zeile) {
    return zeile.size() >= 2 && (zeile[0] == 'R' || zeile[0] == 'r') && (zeile[1] == 'P' || zeile[1] == 'p');
}

std::string Alttitel(const std::optional<std::string>& text) {
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    // For "Rp.\n\nIngwer 9 g\nTee" the first pass skips the heading, the second the blank line,
    // and the third returns "Ingwer 9 g".
    while (!rest.empty()) {
        const auto ende = rest.find('\n');
        const auto zeile = Velmora::Core::Text::Trim(rest.substr(0, ende));
        // The old program began its texts with the heading "Rp.", which names no medicine.
        if (!zeile.empty() && !IstRpZeile(zeile))
            return std::string(zeile);
        if (ende == std::string_view::npos)
            break;
        // A text that ends with a line break leaves nothing here, which ends the loop and gives
        // the fallback title.
        rest.remove_prefix(ende + 1);
    }
    return "Rezept aus Sorvenic";
}

} // namespace

std::string RezeptZeile::Datum(const Kern::Modell::Rezept& rezept) {
    using namespace Velmora::Core::GermanFormat;
    return Date(rezept.Datum) + ", " + ShortTime(rezept.Uhrzeit) + " Uhr";
}

std::string RezeptZeile::Titel(const Kern::Modell::Rezept& rezept) {
    if (rezept.IstAltrezept())
        return Alttitel(rezept.AltText);
    // A formula's own lines are named by the formula.
    std::vector<const std::string*> namen;
    for (const auto& rezeptur : rezept.Rezepturen)
        namen.push_back(&rezeptur.Name);
    for (const auto& position : rezept.Positionen)
        if (!position.AusRezeptur)
            namen.push_back(&position.Name);
    if (namen.empty())
        return "Rezept ohne Arzneien";
    if (namen.size() == 1)
        return *namen.front();
    // Formulas were collected first, so a formula leads when there is one; three names give the
    // first "und 2 weitere".
    return *namen.front() + " und " + std::to_string(namen.size() - 1) + " weitere";
}

std::string RezeptZeile::Untertitel(const Kern::Modell::Rezept& rezept, bool mitPatient) {
    std::vector<std::optional<std::string>> teile;
    if (mitPatient && rezept.Patient)
        teile.emplace_back(rezept.Patient->ListenName());
    if (!rezept.IstAltrezept())
        teile.emplace_back(Kern::Dokumente::RezeptText::Darreichung(rezept.Darreichungsform));
    teile.push_back(rezept.BehandlerName);
    return Kern::Modell::PatientDaten::Verbinden(" · ", teile);
}

} // namespace Ordavin::ViewModels
