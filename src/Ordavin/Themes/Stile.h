#pragma once

#include "Abstaende.h"
#include "Farben.h"
#include "Schatten.h"

#include <QString>
#include <QStringList>
#include <map>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace Ordavin::Themes {

/// What a style rule can set on an element.
enum class Eigenschaft {
    Hintergrund,
    Vordergrund,
    Randfarbe,
    Randstaerke,
    Eckenradius,
    Innenabstand,
    Aussenabstand,
    Mindesthoehe,
    Breite,
    Hoehe,
    MaxBreite,
    Schriftgroesse,
    Schriftgewicht,
    Schriftfamilie,
    Deckkraft,
    Schattenwurf,
    HorizontalMittig,
    VertikalMittig,
    InhaltVertikalMittig,
    TextMittig,
    Umbruch,
    Abstand,
    Handzeiger,
};

/// A colour that stays the same in light and dark.
struct FesteFarbe {
    QRgb rgba;
    bool operator==(const FesteFarbe&) const = default;
};

/// The theme's card shadow, which follows the variant.
struct KartenSchatten {
    bool operator==(const KartenSchatten&) const = default;
};

/// A setter's value: sizes and font weights as numbers, switches as yes/no, colours by role or fixed,
/// a font family list as text.
using Stilwert = std::variant<qreal, bool, Abstaende, Ecken, Farbschluessel, FesteFarbe, Schatten,
                              KartenSchatten, std::string_view>;

using Stilwerte = std::map<Eigenschaft, Stilwert>;

/// The states a rule can ask for; an element carries any combination.
namespace Zustand {
constexpr unsigned Zeiger = 1u << 0;      // ":pointerover"
constexpr unsigned Gedrueckt = 1u << 1;   // ":pressed"
constexpr unsigned Gesperrt = 1u << 2;    // ":disabled"
constexpr unsigned An = 1u << 3;          // ":checked"
constexpr unsigned Ausgewaehlt = 1u << 4; // ":selected"
} // namespace Zustand

/// One element as the rules see it: its style type, its classes, its states and its place among its
/// siblings.
struct Knoten {
    QString typ;
    QStringList klassen;
    unsigned zustaende = 0;
    bool erstes = false;
    bool letztes = false;
};

/// Whom a rule's setters reach: the element itself or the part of its template that draws background,
/// border and content.
enum class Ziel { Element, Teil };

/// One rule of the cascade. The selector is written as the rules are read: alternatives separated by
/// commas, an element type with ".class" and ":state" (":pointerover", ":pressed", ":disabled",
/// ":checked", ":selected", ":first-child", ":last-child"), ancestors before it, separated by a blank
/// (anywhere inside) or " > " (parent).
struct Stilregel {
    struct Setzer {
        Eigenschaft eigenschaft;
        Stilwert wert;
    };

    int nummer;
    std::string_view auswahl;
    Ziel ziel;
    std::vector<Setzer> setzer;
};

/// The program's style collection: the ordered rules and the one resolver over them.
class Stile {
public:
    /// The rules in their order; a later rule wins over an earlier one.
    static std::span<const Stilregel> regeln();

    /// The values for the last element of the path; the elements before it are its ancestors, the parent
    /// last. Only what a rule sets is in the result.
    static Stilwerte aufloesen(std::span<const Knoten> pfad);
};

} // namespace Ordavin::Themes
