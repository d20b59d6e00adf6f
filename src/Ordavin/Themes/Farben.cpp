/*
 * Holds the palette as a compile-time table and serves colours from it by role and variant. A
 * lookup uses the role's numeric value as the index, which a static assertion backs by checking
 * the row order at build time. The one theme object holds just the variant flag; a switch emits
 * one signal, on which bindings read their colours again.
 */
#include "Farben.h"

#include <QJSEngine>

namespace Ordavin::Themes {

namespace {

using enum Farbschluessel;

// Each row is role, name, light, dark, in the order of Farbschluessel. A new role needs a row at
// the same place and a larger array size, here and in the header.
constexpr std::array<Farbeintrag, 25> Tabelle{{
    {FensterBrush, "FensterBrush", 0xFFF5F6F8, 0xFF121417},
    {KarteBrush, "KarteBrush", 0xFFFFFFFF, 0xFF1C1F24},
    {RandBrush, "RandBrush", 0xFFDDE2E7, 0xFF30353D},
    {RandLeichtBrush, "RandLeichtBrush", 0xFFEDF0F3, 0xFF262A30},
    {TinteBrush, "TinteBrush", 0xFF1D2329, 0xFFE8EBF0},
    {Tinte2Brush, "Tinte2Brush", 0xFF56606B, 0xFFAAB4C0},
    {Tinte3Brush, "Tinte3Brush", 0xFF8B95A0, 0xFF758090},
    {MarkeBrush, "MarkeBrush", 0xFFF39100, 0xFFF39100},
    {MarkeTextBrush, "MarkeTextBrush", 0xFFB45309, 0xFFF5A33A},
    {MarkeFlaecheBrush, "MarkeFlaecheBrush", 0xFFFEF4E6, 0xFF3A2F1F},
    {MarkeFlaecheStarkBrush, "MarkeFlaecheStarkBrush", 0xFFFDEFD9, 0xFF47361D},
    {HauptknopfBrush, "HauptknopfBrush", 0xFFB45309, 0xFFF39100},
    {HauptknopfHoverBrush, "HauptknopfHoverBrush", 0xFF9A4508, 0xFFF5A33A},
    {HauptknopfGedruecktBrush, "HauptknopfGedruecktBrush", 0xFF82390A, 0xFFD98200},
    {HauptknopfTextBrush, "HauptknopfTextBrush", 0xFFFFFFFF, 0xFF1D2329},
    {KnopfBrush, "KnopfBrush", 0xFFFFFFFF, 0xFF262A30},
    {KnopfHoverBrush, "KnopfHoverBrush", 0xFFF1F3F5, 0xFF30353D},
    {GruenBrush, "GruenBrush", 0xFF17794A, 0xFF79D1A3},
    {GruenFlaecheBrush, "GruenFlaecheBrush", 0xFFE4F4EA, 0xFF293836},
    {GelbBrush, "GelbBrush", 0xFF8A5A00, 0xFFF2C25C},
    {GelbFlaecheBrush, "GelbFlaecheBrush", 0xFFFDF1D7, 0xFF3A362C},
    {RotBrush, "RotBrush", 0xFFB42318, 0xFFFF9A8F},
    {RotFlaecheBrush, "RotFlaecheBrush", 0xFFFDECEB, 0xFF3C3033},
    {BlauBrush, "BlauBrush", 0xFF1A5F8A, 0xFF8CC4EF},
    {BlauFlaecheBrush, "BlauFlaecheBrush", 0xFFE6F1F7, 0xFF2C3640},
}};

// The table is indexed by the key itself; a key out of place would hand out another role's colour.
constexpr bool tabelleGeordnet() {
    for (std::size_t i = 0; i < Tabelle.size(); ++i) {
        if (static_cast<std::size_t>(Tabelle[i].schluessel) != i)
            return false;
    }
    return true;
}
// Two swapped rows fail the build here; so does a row too few, since the empty last one would hold
// key 0 instead of 24.
static_assert(tabelleGeordnet());

} // namespace

const std::array<Farbeintrag, 25>& Farben::tabelle() {
    return Tabelle;
}

QColor Farben::farbe(Farbschluessel schluessel, bool dunkel) {
    const auto& eintrag = Tabelle[static_cast<std::size_t>(schluessel)];
    // fromRgba keeps the alpha byte, which fromRgb would drop.
    return QColor::fromRgba(dunkel ? eintrag.dunkel : eintrag.hell);
}

Schatten Farben::schattenKarte(bool dunkel) {
    // Straight down by one, blur radius two: in light the ink colour at about 6 %, in dark black at 40 %.
    return {0, 1, 2, 0, QColor::fromRgba(dunkel ? 0x66000000 : 0x0F1D2329)};
}

Farben& Farben::instanz() {
    static Farben farben;
    return farben;
}

Farben* Farben::create(QQmlEngine*, QJSEngine*) {
    // The engine must not delete the shared theme when it goes.
    QJSEngine::setObjectOwnership(&instanz(), QJSEngine::CppOwnership);
    return &instanz();
}

void Farben::setDunkel(bool dunkel) {
    // Without a real change no signal goes out, so bindings aren't evaluated again for nothing.
    if (m_dunkel == dunkel)
        return;
    m_dunkel = dunkel;
    emit varianteGeaendert();
}

} // namespace Ordavin::Themes
