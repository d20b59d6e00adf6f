/*
 * Builds the practice's address line, placing separators only between parts that are present.
 */
#include "PraxisEinstellungen.h"

#include <Velmora.Core/Text.h>

namespace Ordavin::Kern::Modell {
namespace {

bool Blank(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

} // namespace

std::string Praxisdaten::Adresszeile() const {
    std::string plzOrt;
    for (const auto* teil : {&Plz, &Ort}) {
        if (Blank(*teil))
            continue;
        if (!plzOrt.empty())
            plzOrt += ' ';
        plzOrt += **teil;
    }
    if (Blank(Strasse))
        return plzOrt;
    if (plzOrt.empty() || Velmora::Core::Text::Trim(plzOrt).empty())
        return *Strasse;
    // Both halves hold text here: "Hauptstr. 1", "12345" and "Berlin" give "Hauptstr. 1 · 12345
    // Berlin".
    return *Strasse + " · " + plzOrt;
}

} // namespace Ordavin::Kern::Modell
