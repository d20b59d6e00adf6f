/*
 * Holds the theme's rules and works out which values apply to an element. The table's selectors
 * are parsed once into patterns of steps, from the outermost ancestor to the styled element.
 * aufloesen then tests every pattern against a path of elements in the same order, whose last
 * entry is the one to style, and collects the setters of the rules that match. Precedence comes
 * from the target and the position in the table alone; a more specific selector has no extra
 * weight. A malformed selector throws when the table is first parsed.
 */
#include "Stile.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Ordavin::Themes {

namespace {

using enum Eigenschaft;
using enum Farbschluessel;
using enum Ziel;

// The same value on all four sides, as in seiten(1) for a full border.
constexpr Abstaende seiten(qreal alle) {
    return {alle, alle, alle, alle};
}
// The order is left, top, right, bottom, not that of CSS: seiten(0, 0, 1, 0) is a border on the
// right only, seiten(0, 0, 0, 1) one at the bottom.
constexpr Abstaende seiten(qreal links, qreal oben, qreal rechts, qreal unten) {
    return {links, oben, rechts, unten};
}
constexpr Ecken ecken(qreal alle) {
    return {alle, alle, alle, alle};
}
// Clockwise from the top left: ecken(8, 0, 0, 8) rounds the two left corners, as the first segment
// of a row needs.
constexpr Ecken ecken(qreal obenLinks, qreal obenRechts, qreal untenRechts, qreal untenLinks) {
    return {obenLinks, obenRechts, untenRechts, untenLinks};
}

// Fixed colours are written as alpha, red, green, blue and stay the same in every variant, unlike
// the brush keys.
constexpr FesteFarbe Weiss{0xFFFFFFFF};
// Alpha 0, so nothing is drawn. Setting it still matters, since it replaces a background from an
// earlier rule.
constexpr FesteFarbe Transparent{0x00FFFFFF};
// Tried from left to right; "monospace" comes last because it always yields a font and ends the
// search.
constexpr std::string_view Festbreitenschrift = "Cascadia Mono, Consolas, SF Mono, Menlo, monospace";

// The order of the rules is part of their meaning, so a general rule must stand before the one
// that refines it. Button.klein follows Button.knopf and brings its minimum height from 36 down to
// 28; moved before it, it would lose. In the same way :checked and :selected follow :pointerover,
// so that a chosen element keeps its colour under the pointer. The setters need the exact types
// the getters ask for, hence 16.0 and not 16.
const std::vector<Stilregel>& tabelle() {
    static const std::vector<Stilregel> regeln{
        // Windows, icons and text
        {1,
         "Window",
         Element,
         {{Hintergrund, FensterBrush}, {Vordergrund, TinteBrush}, {Schriftgroesse, 14.0}}},
        {2, "PathIcon", Element, {{Breite, 16.0}, {Hoehe, 16.0}}},
        {3, "PathIcon.klein", Element, {{Breite, 13.0}, {Hoehe, 13.0}}},
        {4, "PathIcon.gross", Element, {{Breite, 28.0}, {Hoehe, 28.0}}},
        {5, "PathIcon.marke", Element, {{Vordergrund, MarkeBrush}}},
        {6, "PathIcon.leise", Element, {{Vordergrund, Tinte3Brush}}},
        {7, "TextBlock.seitentitel", Element, {{Schriftgroesse, 22.0}, {Schriftgewicht, 600.0}}},
        {8, "TextBlock.titel", Element, {{Schriftgroesse, 20.0}, {Schriftgewicht, 600.0}}},
        {9,
         "TextBlock.ueberschrift",
         Element,
         {{Schriftgroesse, 12.5}, {Schriftgewicht, 600.0}, {Vordergrund, Tinte2Brush}}},
        {10, "TextBlock.fett", Element, {{Schriftgewicht, 600.0}}},
        {11, "TextBlock.leise, SelectableTextBlock.leise", Element, {{Vordergrund, Tinte2Brush}}},
        {12, "TextBlock.klein, SelectableTextBlock.klein", Element, {{Schriftgroesse, 12.5}}},
        {13, "TextBlock.marke", Element, {{Vordergrund, MarkeTextBrush}}},
        {14,
         "TextBlock.code, SelectableTextBlock.code",
         Element,
         {{Schriftfamilie, Festbreitenschrift}, {Schriftgroesse, 13.0}}},
        // Containers
        {15,
         "Border.karte",
         Element,
         {{Hintergrund, KarteBrush},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(1)},
          {Eckenradius, ecken(10)},
          {Schattenwurf, KartenSchatten{}}}},
        {16,
         "Border.seitenleiste",
         Element,
         {{Hintergrund, KarteBrush}, {Randfarbe, RandBrush}, {Randstaerke, seiten(0, 0, 1, 0)}}},
        {17,
         "Border.kopf",
         Element,
         {{Hintergrund, KarteBrush},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(0, 0, 0, 1)},
          {Innenabstand, seiten(24, 16, 24, 16)}}},
        {18,
         "Border.fuss",
         Element,
         {{Hintergrund, KarteBrush},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(0, 1, 0, 0)},
          {Innenabstand, seiten(20, 12, 20, 12)}}},
        {19, "Border.markenstreifen", Element, {{Hintergrund, MarkeBrush}, {Hoehe, 3.0}}},
        {20,
         "Border.hinweis",
         Element,
         {{Hintergrund, BlauFlaecheBrush}, {Eckenradius, ecken(8)}, {Innenabstand, seiten(14, 10, 14, 10)}}},
        {21,
         "Border.warnung",
         Element,
         {{Hintergrund, GelbFlaecheBrush}, {Eckenradius, ecken(8)}, {Innenabstand, seiten(14, 10, 14, 10)}}},
        {22,
         "Border.fehler",
         Element,
         {{Hintergrund, RotFlaecheBrush}, {Eckenradius, ecken(8)}, {Innenabstand, seiten(14, 10, 14, 10)}}},
        {23,
         "Border.erfolg",
         Element,
         {{Hintergrund, GruenFlaecheBrush}, {Eckenradius, ecken(8)}, {Innenabstand, seiten(14, 10, 14, 10)}}},
        {24,
         "Border.blatt",
         Element,
         {{Hintergrund, Weiss},
          {Schattenwurf, Schatten{0, 2, 12, 0, QColor::fromRgba(0x38000000)}},
          {Eckenradius, ecken(2)}}},
        // Chips
        {25,
         "Border.chip",
         Element,
         {{Eckenradius, ecken(999)}, {Innenabstand, seiten(9, 3, 9, 3)}, {Hintergrund, RandLeichtBrush}}},
        {26, "Border.chip TextBlock", Element, {{Schriftgroesse, 12.5}, {Schriftgewicht, 500.0}}},
        {27, "Border.chip PathIcon", Element, {{Breite, 12.0}, {Hoehe, 12.0}}},
        {28, "Border.chip.gruen", Element, {{Hintergrund, GruenFlaecheBrush}}},
        {29, "Border.chip.gruen", Element, {{Vordergrund, GruenBrush}}},
        {30, "Border.chip.gelb", Element, {{Hintergrund, GelbFlaecheBrush}}},
        {31, "Border.chip.gelb", Element, {{Vordergrund, GelbBrush}}},
        {32, "Border.chip.rot", Element, {{Hintergrund, RotFlaecheBrush}}},
        {33, "Border.chip.rot", Element, {{Vordergrund, RotBrush}}},
        {34, "Border.chip.blau", Element, {{Hintergrund, BlauFlaecheBrush}}},
        {35, "Border.chip.blau", Element, {{Vordergrund, BlauBrush}}},
        {36, "Border.chip.marke", Element, {{Hintergrund, MarkeFlaecheBrush}}},
        {37, "Border.chip.marke", Element, {{Vordergrund, MarkeTextBrush}}},
        // Buttons
        {38,
         "Button.haupt, Button.knopf, Button.flach",
         Element,
         {{Eckenradius, ecken(8)},
          {Innenabstand, seiten(14, 8, 14, 8)},
          {Mindesthoehe, 36.0},
          {InhaltVertikalMittig, true}}},
        {39,
         "Button.haupt",
         Element,
         {{Hintergrund, HauptknopfBrush},
          {Vordergrund, HauptknopfTextBrush},
          {Randstaerke, seiten(0)},
          {Schriftgewicht, 600.0}}},
        {40,
         "Button.haupt:pointerover",
         Teil,
         {{Hintergrund, HauptknopfHoverBrush}, {Vordergrund, HauptknopfTextBrush}}},
        {41,
         "Button.haupt:pressed",
         Teil,
         {{Hintergrund, HauptknopfGedruecktBrush}, {Vordergrund, HauptknopfTextBrush}}},
        {42,
         "Button.haupt:disabled",
         Teil,
         {{Hintergrund, HauptknopfBrush}, {Vordergrund, HauptknopfTextBrush}, {Deckkraft, 0.45}}},
        {43,
         "Button.knopf",
         Element,
         {{Hintergrund, KnopfBrush},
          {Vordergrund, TinteBrush},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(1)}}},
        {44,
         "Button.knopf:pointerover",
         Teil,
         {{Hintergrund, KnopfHoverBrush}, {Randfarbe, RandBrush}, {Vordergrund, TinteBrush}}},
        {45, "Button.knopf:disabled", Teil, {{Hintergrund, KnopfBrush}, {Deckkraft, 0.5}}},
        {46,
         "ToggleButton.knopf",
         Element,
         {{Eckenradius, ecken(8)},
          {Innenabstand, seiten(14, 8, 14, 8)},
          {Mindesthoehe, 36.0},
          {InhaltVertikalMittig, true},
          {Hintergrund, KnopfBrush},
          {Vordergrund, TinteBrush},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(1)}}},
        {47,
         "ToggleButton.knopf:pointerover",
         Teil,
         {{Hintergrund, KnopfHoverBrush}, {Randfarbe, RandBrush}, {Vordergrund, TinteBrush}}},
        {48,
         "ToggleButton.knopf:checked",
         Teil,
         {{Hintergrund, MarkeFlaecheStarkBrush}, {Randfarbe, MarkeTextBrush}, {Vordergrund, MarkeTextBrush}}},
        {49,
         "Button.flach",
         Element,
         {{Hintergrund, Transparent},
          {Vordergrund, TinteBrush},
          {Randstaerke, seiten(0)},
          {Innenabstand, seiten(10, 7, 10, 7)}}},
        {50, "Button.flach:pointerover", Teil, {{Hintergrund, KnopfHoverBrush}, {Vordergrund, TinteBrush}}},
        {51,
         "Button.link",
         Element,
         {{Hintergrund, Transparent},
          {Randstaerke, seiten(0)},
          {Innenabstand, seiten(0)},
          {Mindesthoehe, 0.0},
          {Vordergrund, MarkeTextBrush},
          {Handzeiger, true}}},
        {52, "Button.link:pointerover", Teil, {{Hintergrund, Transparent}, {Vordergrund, MarkeTextBrush}}},
        // Text boxes
        {53, "TextBox", Element, {{Eckenradius, ecken(8)}}},
        {54,
         "TextBox.suche",
         Element,
         {{Mindesthoehe, 40.0}, {Innenabstand, seiten(10, 9, 10, 9)}, {Schriftgroesse, 15.0}}},
        // Lists
        {55,
         "ListBox.navigation",
         Element,
         {{Hintergrund, Transparent}, {Randstaerke, seiten(0)}, {Innenabstand, seiten(0)}}},
        {56,
         "ListBox.navigation ListBoxItem",
         Element,
         {{Innenabstand, seiten(12, 9, 12, 9)},
          {Aussenabstand, seiten(0, 1, 0, 1)},
          {Eckenradius, ecken(8)}}},
        {57, "ListBox.navigation ListBoxItem:pointerover", Teil, {{Hintergrund, KnopfHoverBrush}}},
        {58,
         "ListBox.navigation ListBoxItem:selected",
         Teil,
         {{Hintergrund, MarkeFlaecheBrush}, {Vordergrund, MarkeTextBrush}}},
        {59,
         "ListBox.navigation ListBoxItem:selected:pointerover",
         Teil,
         {{Hintergrund, MarkeFlaecheStarkBrush}, {Vordergrund, MarkeTextBrush}}},
        {60, "ListBox.navigation ListBoxItem:selected TextBlock", Element, {{Schriftgewicht, 600.0}}},
        {61,
         "ListBox.liste ListBoxItem",
         Element,
         {{Innenabstand, seiten(12, 8, 12, 8)},
          {Aussenabstand, seiten(0, 1, 0, 1)},
          {Eckenradius, ecken(8)}}},
        {62, "ListBox.liste ListBoxItem:pointerover", Teil, {{Hintergrund, KnopfHoverBrush}}},
        {63,
         "ListBox.liste ListBoxItem:selected",
         Teil,
         {{Hintergrund, MarkeFlaecheBrush}, {Vordergrund, TinteBrush}}},
        {64,
         "ListBox.liste ListBoxItem:selected:pointerover",
         Teil,
         {{Hintergrund, MarkeFlaecheStarkBrush}, {Vordergrund, TinteBrush}}},
        // Empty-state note
        {65,
         "StackPanel.leer",
         Element,
         {{HorizontalMittig, true}, {VertikalMittig, true}, {Abstand, 8.0}, {MaxBreite, 340.0}}},
        {66,
         "StackPanel.leer TextBlock",
         Element,
         {{TextMittig, true}, {Umbruch, true}, {HorizontalMittig, true}}},
        {67,
         "StackPanel.leer PathIcon",
         Element,
         {{Breite, 30.0}, {Hoehe, 30.0}, {Vordergrund, Tinte3Brush}, {Aussenabstand, seiten(0, 0, 0, 4)}}},
        // Rows and framed boxes
        {68,
         "Border.positionszeile",
         Element,
         {{Innenabstand, seiten(8, 6, 8, 6)},
          {Randfarbe, RandLeichtBrush},
          {Randstaerke, seiten(0, 0, 0, 1)}}},
        {69, "Border.positionszeile:pointerover", Element, {{Hintergrund, FensterBrush}}},
        {70,
         "Border.vorlage",
         Element,
         {{Innenabstand, seiten(12, 10, 12, 10)},
          {Aussenabstand, seiten(0, 0, 0, 8)},
          {Eckenradius, ecken(8)},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(1)}}},
        {71,
         "Border.karte.treffer",
         Element,
         {{Schattenwurf, Schatten{0, 8, 24, 0, QColor::fromRgba(0x33000000)}}, {Innenabstand, seiten(4)}}},
        {72,
         "Button.klein",
         Element,
         {{Innenabstand, seiten(10, 4, 10, 4)}, {Mindesthoehe, 28.0}, {Schriftgroesse, 12.5}}},
        {73, "TextBox.fehler", Element, {{Randfarbe, RotBrush}}},
        // Segmented choice: a segment draws itself like a toggle button.
        {74,
         "RadioButton.segment",
         Element,
         {{Innenabstand, seiten(14, 7, 14, 7)},
          {Mindesthoehe, 36.0},
          {Eckenradius, ecken(0)},
          {Hintergrund, KnopfBrush},
          {Randfarbe, RandBrush},
          {Randstaerke, seiten(1, 1, 0, 1)}}},
        {75,
         "StackPanel.segment > RadioButton.segment:first-child",
         Element,
         {{Eckenradius, ecken(8, 0, 0, 8)}}},
        {76,
         "StackPanel.segment > RadioButton.segment:last-child",
         Element,
         {{Eckenradius, ecken(0, 8, 8, 0)}, {Randstaerke, seiten(1)}}},
        {77,
         "RadioButton.segment:checked",
         Teil,
         {{Hintergrund, MarkeFlaecheStarkBrush}, {Randfarbe, MarkeTextBrush}, {Vordergrund, MarkeTextBrush}}},
        {78, "RadioButton.segment:checked", Element, {{Schriftgewicht, 600.0}}},
        // Page tabs
        {79,
         "TabControl.seitenreiter TabItem",
         Element,
         {{Schriftgroesse, 14.0},
          {Schriftgewicht, 600.0},
          {Mindesthoehe, 38.0},
          {Innenabstand, seiten(10, 0, 10, 0)},
          {Aussenabstand, seiten(0, 0, 2, 0)}}},
    };
    // Built on the first call and never changed afterwards, so pointers and spans into it stay
    // valid.
    return regeln;
}

/// One element of a selector; `kindVon` says it must be the parent's child rather than lie anywhere
/// inside the element before it.
struct Schritt {
    QString typ;
    // All of these must be present on the element; it may have more.
    QStringList klassen;
    // Flags from Zustand, joined with OR; 0 asks for no state.
    unsigned zustaende = 0;
    bool erstes = false;
    bool letztes = false;
    // Concerns the link to the step before, so it is never set on the first step of a pattern.
    bool kindVon = false;
};

/// A selector alternative: ancestors first, the element the rule styles last.
using Muster = std::vector<Schritt>;

// A rule with its selector in parsed form. The rule is not copied, only pointed to in the static
// table.
struct Uebersetzt {
    const Stilregel* regel;
    // One pattern for each part between commas; a single match is enough for the rule to apply.
    std::vector<Muster> alternativen;
};

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one. For commas that lets
// musterAus reject a missing alternative; for spaces it skips them. The pieces point into the text
// given and must not outlive it.
std::vector<std::string_view> teilen(std::string_view text, char trenner) {
    std::vector<std::string_view> teile;
    while (true) {
        const auto ende = text.find(trenner);
        // Without a further separator ende is npos, and substr then takes the whole rest.
        teile.push_back(text.substr(0, ende));
        if (ende == std::string_view::npos)
            return teile;
        text.remove_prefix(ende + 1);
    }
}

// The selectors are fixed in the code, so a bad one is a programming error. The message carries
// the rule's full selector, which is why it is passed down through all the parsing functions.
[[noreturn]] void ungueltig(std::string_view auswahl) {
    throw std::logic_error("Ungültige Stilauswahl: " + std::string(auswahl));
}

// Translates the name after a colon. The five states come back as a flag; the two places among
// siblings are not flags and are noted in the step itself.
unsigned zustandAus(std::string_view name, Schritt& schritt, std::string_view auswahl) {
    if (name == "pointerover")
        return Zustand::Zeiger;
    if (name == "pressed")
        return Zustand::Gedrueckt;
    if (name == "disabled")
        return Zustand::Gesperrt;
    if (name == "checked")
        return Zustand::An;
    if (name == "selected")
        return Zustand::Ausgewaehlt;
    if (name == "first-child")
        schritt.erstes = true;
    else if (name == "last-child")
        schritt.letztes = true;
    else
        ungueltig(auswahl);
    // The caller joins the result with OR, so 0 leaves the states as they are.
    return 0;
}

// Reads one word. "ListBoxItem:selected:pointerover" gives the type ListBoxItem, no classes and
// the two flags for selected and pointer; "Border.chip.gruen" gives the type Border and two
// classes.
Schritt schrittAus(std::string_view wort, bool kindVon, std::string_view auswahl) {
    Schritt schritt;
    schritt.kindVon = kindVon;
    const auto typEnde = wort.find_first_of(".:");
    schritt.typ = QString::fromLatin1(wort.substr(0, typEnde));
    // Each step must name a type: ".karte" alone is rejected.
    if (schritt.typ.isEmpty())
        ungueltig(auswahl);
    // Leaves the word empty or starting with the dot or colon of the next part. The test for npos
    // is needed because remove_prefix must not go past the end.
    wort.remove_prefix(typEnde == std::string_view::npos ? wort.size() : typEnde);
    while (!wort.empty()) {
        const char art = wort.front();
        wort.remove_prefix(1);
        const auto ende = wort.find_first_of(".:");
        // The text up to the next dot or colon. For ":selected:pointerover" the first round takes
        // "selected" and leaves ":pointerover" for the second.
        const auto name = wort.substr(0, ende);
        // Catches a dot or colon with nothing after it, as in "Border." or "Border..chip".
        if (name.empty())
            ungueltig(auswahl);
        if (art == '.')
            schritt.klassen.append(QString::fromLatin1(name));
        else
            schritt.zustaende |= zustandAus(name, schritt, auswahl);
        wort.remove_prefix(ende == std::string_view::npos ? wort.size() : ende);
    }
    return schritt;
}

// Reads one alternative from left to right. "StackPanel.segment > RadioButton.segment:first-child"
// gives two steps, the second with kindVon and erstes set. The ">" has to stand between spaces,
// because words are split only there.
Muster musterAus(std::string_view alternative, std::string_view auswahl) {
    Muster muster;
    bool kindVon = false;
    for (const auto wort : teilen(alternative, ' ')) {
        // Comes from doubled spaces and from the space after a comma.
        if (wort.empty())
            continue;
        if (wort == ">") {
            // A ">" needs an element before it and may not follow another ">".
            if (muster.empty() || kindVon)
                ungueltig(auswahl);
            kindVon = true;
            continue;
        }
        muster.push_back(schrittAus(wort, kindVon, auswahl));
        // The ">" holds only for the word right after it; later words are again free to lie at any
        // depth.
        kindVon = false;
    }
    // Rejects an alternative without any word and one that ends in ">".
    if (muster.empty() || kindVon)
        ungueltig(auswahl);
    return muster;
}

// The selectors are read once, the first time any element asks.
const std::vector<Uebersetzt>& uebersetzt() {
    // If a selector is bad, the exception leaves this variable uninitialised, and the next call
    // tries again and throws again.
    static const std::vector<Uebersetzt> regeln = [] {
        std::vector<Uebersetzt> ergebnis;
        for (const auto& regel : tabelle()) {
            // The loop variable must be a reference: the address stored here has to be that of the
            // rule in the static table, not of a copy that is gone after the round.
            Uebersetzt eintrag{&regel, {}};
            for (const auto alternative : teilen(regel.auswahl, ','))
                eintrag.alternativen.push_back(musterAus(alternative, regel.auswahl));
            ergebnis.push_back(std::move(eintrag));
        }
        return ergebnis;
    }();
    return regeln;
}

// Compares one step with one element, ignoring what surrounds it. Types must be equal letter for
// letter, so "Button" does not cover ToggleButton, and the table gives that one its own rules.
bool passt(const Schritt& schritt, const Knoten& knoten) {
    // The mask asks for the step's states and ignores others: an item that is selected and under
    // the pointer also matches ":selected" alone. Classes work alike, so "Border.karte" still
    // matches a card that is also a "treffer".
    return schritt.typ == knoten.typ && (knoten.zustaende & schritt.zustaende) == schritt.zustaende &&
           (!schritt.erstes || knoten.erstes) && (!schritt.letztes || knoten.letztes) &&
           std::all_of(schritt.klassen.begin(), schritt.klassen.end(),
                       [&](const QString& klasse) { return knoten.klassen.contains(klasse); });
}

// Matches the pattern from its end: the given step must fit the given element, and the steps
// before it must fit among the elements around it. For "ListBox.navigation ListBoxItem:selected
// TextBlock" the text block is tested first, then a selected item is looked for further out, then
// the list around that item.
bool passt(const Muster& muster, std::size_t schritt, std::span<const Knoten> pfad, std::size_t knoten) {
    if (!passt(muster[schritt], pfad[knoten]))
        return false;
    // The first step has matched, so the whole pattern has; elements still further out do not
    // matter.
    if (schritt == 0)
        return true;
    // With ">" only the direct parent in the path will do, and the outermost element has none.
    if (muster[schritt].kindVon)
        return knoten > 0 && passt(muster, schritt - 1, pfad, knoten - 1);
    // Runs from the nearest ancestor to index 0; the test comes before the decrement, so the
    // unsigned index does not wrap inside the loop. A failed attempt goes on outwards: for "A > B
    // C" the nearest B may not lie directly in an A while one further out does.
    for (std::size_t vorfahr = knoten; vorfahr-- > 0;) {
        if (passt(muster, schritt - 1, pfad, vorfahr))
            return true;
    }
    return false;
}

bool passt(const Uebersetzt& regel, std::span<const Knoten> pfad) {
    return std::any_of(regel.alternativen.begin(), regel.alternativen.end(), [&](const Muster& muster) {
        // Starts with the last step on the last element, so a rule never applies just because an
        // ancestor fits it. Both lists must be non-empty: musterAus sees to the pattern, aufloesen
        // to the path.
        return passt(muster, muster.size() - 1, pfad, pfad.size() - 1);
    });
}

} // namespace

// The rules in table order, as written and not parsed; the span stays valid for the rest of the
// program.
std::span<const Stilregel> Stile::regeln() {
    return tabelle();
}

// The result holds only properties that some matching rule sets. Nothing is inherited from the
// path, whose outer elements serve only to match selectors; handing down text colour and font is
// left to the caller.
Stilwerte Stile::aufloesen(std::span<const Knoten> pfad) {
    Stilwerte werte;
    if (pfad.empty())
        return werte;
    // The template part draws what the element shows, so its setters override the element's own values
    // whatever the order; among each target's rules the later one wins.
    for (const auto ziel : {Element, Teil}) {
        // For a "Button.haupt" under the pointer and pressed, the first pass sets HauptknopfBrush.
        // The second replaces it with HauptknopfHoverBrush and then, as the rule for :pressed
        // comes later, with HauptknopfGedruecktBrush.
        for (const auto& regel : uebersetzt()) {
            if (regel.regel->ziel != ziel || !passt(regel, pfad))
                continue;
            // Replaces property by property, not rule by rule: "Border.karte.treffer" exchanges
            // the shadow and adds padding, while background, border and radius of "Border.karte"
            // remain. A plain insert would keep the earlier value and turn the precedence round.
            for (const auto& setzer : regel.regel->setzer)
                werte.insert_or_assign(setzer.eigenschaft, setzer.wert);
        }
    }
    return werte;
}

} // namespace Ordavin::Themes
