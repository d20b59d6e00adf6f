/*
 * Builds the one-line German description of a print layout: paper name, "quer" if landscape, the
 * areas with a script of their own, then font and size. It reads only the layout it is given, and
 * a middle dot separates the three parts.
 */
#include "DrucklayoutZeile.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <cmath>
#include <optional>

namespace Ordavin::ViewModels {

namespace {

// A script that is missing, empty or only white space counts as not the layout's own.
bool Eigen(const std::optional<std::string>& skript) {
    return skript && !Velmora::Core::Text::Trim(*skript).empty();
}

/// One decimal at most, with a decimal comma: 10, 10,5.
std::string Punktgroesse(float groesse) {
    // A size the database holds as something odd must not stop the list from showing.
    if (!std::isfinite(groesse) || std::fabs(groesse) > 1e9f)
        return Velmora::Core::GermanFormat::Float(groesse);
    return Velmora::Core::Dezimal::FromDouble(static_cast<double>(groesse), 7).Format(1, ',');
}

} // namespace

std::string DrucklayoutZeile::Beschreibung(const Kern::Modell::Drucklayout& layout) {
    std::string text = Kern::Druck::Papierformate::Name(layout.Format);
    if (layout.Querformat)
        text += " quer";
    text += " · ";

    std::string bereiche;
    const auto bereich = [&](const std::optional<std::string>& skript, const char* name) {
        if (!Eigen(skript))
            return;
        // The comma goes before every name but the first, so the order of the calls below is the
        // order shown.
        if (!bereiche.empty())
            bereiche += ", ";
        bereiche += name;
    };
    bereich(layout.Kopf, "Kopf");
    bereich(layout.Fuss, "Fuß");
    bereich(layout.Hintergrund, "Hintergrund");
    // With only Fuss filled this gives "eigener Fuß".
    text += bereiche.empty() ? "Kopf und Fuß wie die Standardvorlage" : "eigener " + bereiche;

    text += " · " + layout.Schriftart + " " + Punktgroesse(layout.Schriftgroesse) + " pt";
    return text;
}

} // namespace Ordavin::ViewModels
