/*
 * Checks which value each style property ends up with once the numbered style rules have been
 * applied to an element and its ancestors. The helper k builds nodes, a Fall joins a path of nodes
 * with one property and its expected value, and the parameterised test Kaskade resolves the path
 * with Stile::aufloesen and looks that property up in the result. A separate test pins the count
 * and numbering of the rules, because the cases rest on later rules overriding earlier ones. The
 * PrintTo functions only serve the failure messages.
 */
#include "Ordavin/Themes/Stile.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Themes {

// Readable failures for values of the cascade.
void PrintTo(const Stilwert& wert, std::ostream* aus) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to stand in the
    // namespace of the value types. The visitor is instantiated once for each alternative of
    // Stilwert, and the if constexpr chain keeps only the branch that compiles for that type.
    std::visit(
        [aus](const auto& w) {
            using W = std::decay_t<decltype(w)>;
            // These types go to the stream as they are, so a bool shows as 1 or 0. An alternative
            // without a branch of its own falls through to the last else and prints just
            // "Schatten", without its numbers.
            if constexpr (std::is_same_v<W, qreal> || std::is_same_v<W, bool> ||
                          std::is_same_v<W, std::string_view>)
                *aus << w;
            else if constexpr (std::is_same_v<W, Abstaende>)
                *aus << "Abstaende " << w.links << "," << w.oben << "," << w.rechts << "," << w.unten;
            else if constexpr (std::is_same_v<W, Ecken>)
                *aus << "Ecken " << w.obenLinks << "," << w.obenRechts << "," << w.untenRechts << ","
                     << w.untenLinks;
            else if constexpr (std::is_same_v<W, Farbschluessel>)
                *aus << "Farbschluessel " << Farben::tabelle()[static_cast<std::size_t>(w)].name;
            else if constexpr (std::is_same_v<W, FesteFarbe>)
                *aus << "FesteFarbe " << std::hex << w.rgba;
            else
                *aus << "Schatten";
        },
        wert);
}

} // namespace Ordavin::Themes

namespace {

using namespace Ordavin::Themes;
using enum Eigenschaft;
using enum Farbschluessel;

// Builds one node of a path. The class names come as one string separated by spaces, the states as
// bits joined with |, and the two flags tell whether the node is the first or the last among its
// siblings.
Knoten k(const char* typ, const char* klassen = "", unsigned zustaende = 0, bool erstes = false,
         bool letztes = false) {
    // SkipEmptyParts matters for the default "": a plain split would give a list holding one empty
    // class name, whereas this gives an empty list. "knopf klein" becomes the two classes knopf
    // and klein.
    return {QString::fromLatin1(typ), QString::fromLatin1(klassen).split(u' ', Qt::SkipEmptyParts), zustaende,
            erstes, letztes};
}

// Pins the size and numbering of the rule table. A rule that is added, removed or moved shows up
// here first, before the cases below fail in less obvious ways.
TEST(Stile, NeunundsiebzigRegelnInIhrerReihenfolgeUndJedeAuswahlIstLesbar) {
    const auto regeln = Stile::regeln();
    // Stops the test on a wrong size, since the numbering of a table of another length would say
    // little.
    ASSERT_EQ(regeln.size(), 79u);
    // The number is the position counted from one: index 0 holds rule 1 and index 78 holds rule
    // 79. The comments on the cases below cite rules by these numbers.
    for (std::size_t i = 0; i < regeln.size(); ++i)
        EXPECT_EQ(regeln[i].nummer, static_cast<int>(i) + 1);
    // A path may consist of a single node. The span only views this local variable, so the node
    // has to live until the call returns.
    const Knoten fenster = k("Window");
    EXPECT_NO_THROW(Stile::aufloesen(std::span(&fenster, 1)));
}

// One case of the cascade: a path, the property asked for and what the resolution must give for
// it.
struct Fall {
    // Becomes the last part of the test's name, so it has to be unique within the suite and may
    // hold only letters, digits and underscores.
    const char* was;
    // Runs from the outermost ancestor to the element itself, which comes last; the values checked
    // are those of that last node.
    std::vector<Knoten> pfad;
    Eigenschaft eigenschaft;
    // Empty means that the property must be missing from the result. That differs from an expected
    // zero, which a rule has to set explicitly.
    std::optional<Stilwert> erwartet;
};

// Without this overload GoogleTest would print the parameter as raw bytes; the case's name is
// enough to find it in the table.
void PrintTo(const Fall& fall, std::ostream* aus) {
    *aus << fall.was;
}

// Carries nothing but the parameter; the cases share no state and may run in any order.
class Kaskade : public ::testing::TestWithParam<Fall> {};

TEST_P(Kaskade, SpaeterRegelnGewinnenUndZustaendeUndVorfahrenWirken) {
    // The result is a map that holds only properties with a value, so a missing key is itself an
    // answer.
    const auto werte = Stile::aufloesen(GetParam().pfad);
    const auto gefunden = werte.find(GetParam().eigenschaft);
    // Cases without an expected value end here, because the check below demands an entry. An
    // example is haupt_deckkraft: the button has an opacity of 0.45 only while it is disabled, and
    // otherwise no entry at all.
    if (!GetParam().erwartet) {
        EXPECT_EQ(gefunden, werte.end());
        return;
    }
    // Has to be the fatal form: the next line dereferences the iterator, which must not be the
    // end.
    ASSERT_NE(gefunden, werte.end());
    // Compares variants, so the type held must match as well as the value. A minimum height of
    // 28.0 is expected as a floating-point number, and a fixed colour never equals a colour key,
    // even if both look the same on screen.
    EXPECT_EQ(gefunden->second, *GetParam().erwartet);
}

using namespace Zustand;
const Abstaende ringsum1{1, 1, 1, 1};
// The third value is the right side. A segment that is not the last leaves out its right line, and
// the left line of its neighbour closes the gap.
const Abstaende ohneRechts{1, 1, 0, 1};
// Zero on all four sides as a value that a rule has set. The case flach_rand expects this entry to
// exist, so a missing border would fail there.
const Abstaende null4{};
// The ancestor that the corner rules for segments depend on. The case ausserhalb puts the same
// first segment into a StackPanel without this class and expects square corners instead of 8, 0,
// 0, 8.
const Knoten leiste = k("StackPanel", "segment");
const Knoten chip = k("Border", "chip");
// Differs from chip only by the second class, so that the pairs rot_grund and chip_grund, rot_text
// and chip_text show what the colour class adds.
const Knoten rotChip = k("Border", "chip rot");
// Ancestor for the navigation cases. In navigation_tief a Border lies between it and the entry and
// the hover colour still applies, so an ancestor need not be the direct parent.
const Knoten navigation = k("ListBox", "navigation");

// Turns each Fall into a test of its own, and the lambda at the end takes the name from was.
// Corners are listed clockwise from the top left: 8, 0, 0, 8 rounds the left side of a first
// segment and 0, 8, 8, 0 the right side of a last one. To cover a new rule, add a case for the
// property it sets and, where it replaces an earlier value, one for an element that it must not
// touch.
INSTANTIATE_TEST_SUITE_P(
    Grenzfaelle, Kaskade,
    ::testing::Values(
        // knopf + klein: style 72 after 38 sets padding, height and size; background, border, radius stay.
        Fall{"klein_abstand", {k("Button", "knopf klein")}, Innenabstand, Abstaende{10, 4, 10, 4}},
        Fall{"klein_hoehe", {k("Button", "knopf klein")}, Mindesthoehe, 28.0},
        Fall{"klein_schrift", {k("Button", "knopf klein")}, Schriftgroesse, 12.5},
        Fall{"klein_grund", {k("Button", "knopf klein")}, Hintergrund, KnopfBrush},
        Fall{"klein_rand", {k("Button", "knopf klein")}, Randstaerke, ringsum1},
        Fall{"klein_ecken", {k("Button", "knopf klein")}, Eckenradius, Ecken{8, 8, 8, 8}},
        Fall{"knopf_abstand", {k("Button", "knopf")}, Innenabstand, Abstaende{14, 8, 14, 8}},
        // flach: style 49 after 38; hover colour only under the pointer.
        Fall{"flach_abstand", {k("Button", "flach")}, Innenabstand, Abstaende{10, 7, 10, 7}},
        Fall{"flach_rand", {k("Button", "flach")}, Randstaerke, null4},
        Fall{"flach_grund", {k("Button", "flach")}, Hintergrund, FesteFarbe{0x00FFFFFF}},
        Fall{"flach_zeiger", {k("Button", "flach", Zeiger)}, Hintergrund, KnopfHoverBrush},
        // Disabled buttons keep their colours, drawn fainter.
        Fall{"haupt_gesperrt_grund", {k("Button", "haupt", Gesperrt)}, Hintergrund, HauptknopfBrush},
        Fall{"haupt_gesperrt_text", {k("Button", "haupt", Gesperrt)}, Vordergrund, HauptknopfTextBrush},
        Fall{"haupt_gesperrt_deckkraft", {k("Button", "haupt", Gesperrt)}, Deckkraft, 0.45},
        Fall{"haupt_deckkraft", {k("Button", "haupt")}, Deckkraft, std::nullopt},
        Fall{"haupt_gedrueckt",
             {k("Button", "haupt", Zeiger | Gedrueckt)},
             Hintergrund,
             HauptknopfGedruecktBrush},
        Fall{"knopf_gesperrt_grund", {k("Button", "knopf", Gesperrt)}, Hintergrund, KnopfBrush},
        Fall{"knopf_gesperrt_deckkraft", {k("Button", "knopf", Gesperrt)}, Deckkraft, 0.5},
        // link: no padding, no minimum height, no border, transparent also under the pointer, the hand.
        Fall{"link_abstand", {k("Button", "link")}, Innenabstand, null4},
        Fall{"link_hoehe", {k("Button", "link")}, Mindesthoehe, 0.0},
        Fall{"link_rand", {k("Button", "link")}, Randstaerke, null4},
        Fall{"link_zeiger", {k("Button", "link", Zeiger)}, Hintergrund, FesteFarbe{0x00FFFFFF}},
        Fall{"link_hand", {k("Button", "link")}, Handzeiger, true},
        // A toggle button that is on, and the part's values over the element's.
        Fall{"umschalter_an", {k("ToggleButton", "knopf", An)}, Randfarbe, MarkeTextBrush},
        Fall{"umschalter_aus", {k("ToggleButton", "knopf")}, Randfarbe, RandBrush},
        // A bar of three segments: round outer corners, no line drawn twice.
        Fall{"erstes_ecken", {leiste, k("RadioButton", "segment", 0, true)}, Eckenradius, Ecken{8, 0, 0, 8}},
        Fall{"erstes_rand", {leiste, k("RadioButton", "segment", 0, true)}, Randstaerke, ohneRechts},
        Fall{"mitte_ecken", {leiste, k("RadioButton", "segment")}, Eckenradius, Ecken{}},
        Fall{"mitte_rand", {leiste, k("RadioButton", "segment")}, Randstaerke, ohneRechts},
        Fall{"letztes_ecken",
             {leiste, k("RadioButton", "segment", 0, false, true)},
             Eckenradius,
             Ecken{0, 8, 8, 0}},
        Fall{"letztes_rand", {leiste, k("RadioButton", "segment", 0, false, true)}, Randstaerke, ringsum1},
        // Alone in its bar a segment is first and last; the later style wins.
        Fall{"einzeln_ecken",
             {leiste, k("RadioButton", "segment", 0, true, true)},
             Eckenradius,
             Ecken{0, 8, 8, 0}},
        Fall{"einzeln_rand", {leiste, k("RadioButton", "segment", 0, true, true)}, Randstaerke, ringsum1},
        // Outside a segment bar the corner rules do not apply.
        Fall{"ausserhalb", {k("StackPanel"), k("RadioButton", "segment", 0, true)}, Eckenradius, Ecken{}},
        Fall{"segment_an_grund",
             {leiste, k("RadioButton", "segment", An)},
             Hintergrund,
             MarkeFlaecheStarkBrush},
        Fall{"segment_an_fett", {leiste, k("RadioButton", "segment", An)}, Schriftgewicht, 600.0},
        // Chips: a colour class sets surface and text; without one the text colour is inherited.
        Fall{"rot_grund", {rotChip}, Hintergrund, RotFlaecheBrush},
        Fall{"rot_text", {rotChip}, Vordergrund, RotBrush},
        Fall{"chip_grund", {chip}, Hintergrund, RandLeichtBrush},
        Fall{"chip_text", {chip}, Vordergrund, std::nullopt},
        Fall{"chip_textgroesse", {chip, k("TextBlock")}, Schriftgroesse, 12.5},
        Fall{"chip_symbol", {rotChip, k("PathIcon")}, Breite, 12.0},
        // The same classes on text and icon.
        Fall{"text_leise_klein_groesse", {k("TextBlock", "leise klein")}, Schriftgroesse, 12.5},
        Fall{"text_leise_klein_farbe", {k("TextBlock", "leise klein")}, Vordergrund, Tinte2Brush},
        Fall{"symbol_leise_klein_breite", {k("PathIcon", "leise klein")}, Breite, 13.0},
        Fall{"symbol_leise_klein_farbe", {k("PathIcon", "leise klein")}, Vordergrund, Tinte3Brush},
        // Selectable text takes only leise, klein and code.
        Fall{"auswahl_seitentitel", {k("SelectableTextBlock", "seitentitel")}, Schriftgroesse, std::nullopt},
        Fall{"auswahl_titel", {k("SelectableTextBlock", "titel")}, Schriftgewicht, std::nullopt},
        Fall{"auswahl_ueberschrift", {k("SelectableTextBlock", "ueberschrift")}, Vordergrund, std::nullopt},
        Fall{"auswahl_fett", {k("SelectableTextBlock", "fett")}, Schriftgewicht, std::nullopt},
        Fall{"auswahl_marke", {k("SelectableTextBlock", "marke")}, Vordergrund, std::nullopt},
        Fall{"auswahl_leise", {k("SelectableTextBlock", "leise")}, Vordergrund, Tinte2Brush},
        Fall{"auswahl_klein", {k("SelectableTextBlock", "klein")}, Schriftgroesse, 12.5},
        Fall{"auswahl_code", {k("SelectableTextBlock", "code")}, Schriftgroesse, 13.0},
        // A sheet is white in every variant.
        Fall{"blatt", {k("Border", "blatt")}, Hintergrund, FesteFarbe{0xFFFFFFFF}},
        Fall{"treffer_schatten",
             {k("Border", "karte treffer")},
             Schattenwurf,
             Schatten{0, 8, 24, 0, QColor::fromRgba(0x33000000)}},
        Fall{"karte_schatten", {k("Border", "karte")}, Schattenwurf, KartenSchatten{}},
        // Ancestors with their states: the selected navigation entry's text is semi-bold.
        Fall{"navigation_gewaehlt_text",
             {navigation, k("ListBoxItem", "", Ausgewaehlt), k("TextBlock")},
             Schriftgewicht,
             600.0},
        Fall{"navigation_text", {navigation, k("ListBoxItem"), k("TextBlock")}, Schriftgewicht, std::nullopt},
        Fall{"liste_gewaehlt_text",
             {k("ListBox", "liste"), k("ListBoxItem", "", Ausgewaehlt), k("TextBlock")},
             Schriftgewicht,
             std::nullopt},
        Fall{"navigation_gewaehlt_zeiger",
             {navigation, k("ListBoxItem", "", Ausgewaehlt | Zeiger)},
             Hintergrund,
             MarkeFlaecheStarkBrush},
        Fall{"navigation_tief",
             {navigation, k("Border"), k("ListBoxItem", "", Zeiger)},
             Hintergrund,
             KnopfHoverBrush},
        Fall{"reiter", {k("TabControl", "seitenreiter"), k("Grid"), k("TabItem")}, Mindesthoehe, 38.0},
        // Types match exactly; a class alone matches nothing.
        Fall{"anderer_typ", {k("ToggleButton", "haupt")}, Hintergrund, std::nullopt},
        Fall{"leer_text", {k("StackPanel", "leer"), k("TextBlock")}, Umbruch, true},
        Fall{"fenster", {k("Window")}, Schriftgroesse, 14.0}),
    [](const auto& info) { return std::string(info.param.was); });

} // namespace
