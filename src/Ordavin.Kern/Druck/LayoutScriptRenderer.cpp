/*
 * Builds the element tree of one page area from a layout script, after refusing a script that
 * breaks the rules. In a node list the modifiers become nested wrappers, the first on the outside,
 * and the first content node fills the innermost one; columns and rows then hand their children's
 * lists back to the same step, so the tree grows by recursion. Texts, conditions, colours and
 * images are worked out on the way from Variables, which therefore has to be set after
 * construction and before filling starts. A path such as "/Column[0]/Item[1]/Text[0]" travels down
 * so that an error can name its place.
 */
#include "LayoutScriptRenderer.h"

#include "Schriftarten.h"

#include <Velmora.Core/Record.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>

namespace Ordavin::Kern::Druck {

using Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
using Velmora::PrintDesigner::Core::Dsl::LayoutScriptNode;
using Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeList;

namespace {

// Null, empty and blank-only text count alike, so a value the user cleared down to a few spaces
// switches its modifier off instead of failing.
bool Leer(const std::optional<std::string>& text) {
    return !text || QString::fromStdString(*text).trimmed().isEmpty();
}

std::string Typname(LayoutCommandType typ) {
    return Velmora::Core::EnumName(typ);
}

} // namespace

// The document is read in the initializer list because the rules need it complete. All rule
// violations are gathered into one message, one per line, so the user sees them together and not
// one per attempt.
LayoutScriptRenderer::LayoutScriptRenderer(std::string_view skript)
    : Document(Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(skript)) {
    const auto ergebnis = Velmora::PrintDesigner::Core::Dsl::LayoutScriptRules::Validate(Document);
    if (!ergebnis.IsValid()) {
        std::string meldung = "Ungueltiges Layout-Script:";
        for (const auto& issue : ergebnis.Issues)
            meldung += "\r\n" + issue.Message;
        throw LayoutScriptFehler(meldung);
    }
}

// Works in passes over the same list: visibility first, then collapsing, then the wrappers, and
// the content last. Leaving early leaves the container empty without an error. Elements are set
// into the container at once, so an exception from deeper down leaves it partly filled.
void LayoutScriptRenderer::RenderContainer(Behaelter& container, const LayoutScriptNodeList& nodes, bool,
                                           const std::string& pfad) const {
    // The first ShowIf decides and later ones are not looked at; a blank condition counts as
    // shown. This runs before any text is evaluated, so a hidden element may name placeholders
    // that have no value for this print.
    for (const auto& node : nodes)
        if (node->Type == LayoutCommandType::ShowIf) {
            if (!Leer(node->TextValue) && !EvaluateCondition(*node->TextValue))
                return;
            break;
        }
    const auto hat = [&nodes](LayoutCommandType typ) {
        return std::any_of(nodes.begin(), nodes.end(), [typ](const auto& n) { return n->Type == typ; });
    };
    // Judges the evaluated text, not the template: a text made up of one placeholder with an empty
    // value collapses together with its padding and box. The first text node is used, and a result
    // of blanks is not empty. A placeholder without a value already fails here.
    if (hat(LayoutCommandType::CollapseIfEmpty) && hat(LayoutCommandType::Text)) {
        const auto text = std::find_if(nodes.begin(), nodes.end(),
                                       [](const auto& n) { return n->Type == LayoutCommandType::Text; });
        if (RenderTemplate((*text)->TextValue).empty())
            return;
    }
    Behaelter* aktuell = &container;
    const LayoutScriptNode* inhalt = nullptr;
    std::size_t position = 0;
    // Background, border and border colour that follow each other directly describe one box.
    Kasten* kasten = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = *nodes[i];
        // The first content node wins and further ones are ignored. It is only remembered here,
        // because modifiers standing after it in the list still wrap it. Its index in the full
        // list, modifiers included, goes into the path.
        if (Velmora::PrintDesigner::Core::Dsl::IstContent(node.Type)) {
            if (!inhalt) {
                inhalt = &node;
                position = i;
            }
            // Content between two box modifiers separates them: Background, Text, Border gives two
            // nested boxes, while Background, Border gives one.
            kasten = nullptr;
            continue;
        }
        aktuell = &ApplyModifier(*aktuell, node, kasten);
    }
    if (inhalt)
        RenderContent(*aktuell, *inhalt,
                      pfad + "/" + Typname(inhalt->Type) + "[" + std::to_string(position) + "]");
}

// Wraps the container in the element for one modifier and returns the place where the next one
// goes. Order therefore shows: Padding before Background leaves the gap outside the coloured area,
// Background before Padding colours it. A modifier without its value returns the container
// unchanged.
Behaelter& LayoutScriptRenderer::ApplyModifier(Behaelter& c, const LayoutScriptNode& node,
                                               Kasten*& kasten) const {
    using T = LayoutCommandType;
    const bool kastenart =
        node.Type == T::Background || node.Type == T::Border || node.Type == T::BorderColor;
    // The open box is taken over and cleared before anything else, so another modifier ends the
    // run, and so does a box modifier without a value. Only kastenFuer opens it again for the next
    // node.
    Kasten* vorheriger = kastenart ? kasten : nullptr;
    kasten = nullptr;
    const auto& n = node.NumberValue;
    const bool ohneZahl = !n.has_value();
    const bool ohneText = Leer(node.TextValue);
    const auto abstand = [&](double l, double o, double r, double u) -> Behaelter& {
        return c.Setze<Abstand>(Mm(l), Mm(o), Mm(r), Mm(u)).Innen;
    };
    // The member pointer picks which of the six limits is set. Each modifier gets its own wrapper,
    // so Width followed by MaxHeight nests two of them. The number must be present, which the
    // callers check first.
    const auto groesse = [&](std::optional<double> Groesse::*feld) -> Behaelter& {
        auto& g = c.Setze<Groesse>();
        g.*feld = Mm(*n);
        return g.Innen;
    };
    const auto ausrichtung = [&](Ausrichtung::Waagrecht w, Ausrichtung::Senkrecht s) -> Behaelter& {
        return c.Setze<Ausrichtung>(w, s).Innen;
    };
    const auto stil = [&](TextStil s) -> Behaelter& { return c.Setze<Stil>(std::move(s)).Innen; };
    const auto kastenFuer = [&]() -> Kasten& {
        kasten = vorheriger ? vorheriger : &c.Setze<Kasten>();
        return *kasten;
    };
    // When a box is continued, c already is its inside, because the modifier before returned it;
    // the position stays put. A new box moves the position into itself.
    const auto innen = [&](Kasten& k) -> Behaelter& { return vorheriger ? c : k.Innen; };
    using W = Ausrichtung::Waagrecht;
    using S = Ausrichtung::Senkrecht;
    switch (node.Type) {
    case T::Padding:
        return ohneZahl ? c : abstand(*n, *n, *n, *n);
    case T::PaddingTop:
        return ohneZahl ? c : abstand(0, *n, 0, 0);
    case T::PaddingBottom:
        return ohneZahl ? c : abstand(0, 0, 0, *n);
    case T::PaddingLeft:
        return ohneZahl ? c : abstand(*n, 0, 0, 0);
    case T::PaddingRight:
        return ohneZahl ? c : abstand(0, 0, *n, 0);
    case T::PaddingVertical:
        return ohneZahl ? c : abstand(0, *n, 0, *n);
    case T::PaddingHorizontal:
        return ohneZahl ? c : abstand(*n, 0, *n, 0);
    case T::Width:
        return ohneZahl ? c : groesse(&Groesse::Breite);
    case T::Height:
        return ohneZahl ? c : groesse(&Groesse::Hoehe);
    case T::MinWidth:
        return ohneZahl ? c : groesse(&Groesse::MinBreite);
    case T::MinHeight:
        return ohneZahl ? c : groesse(&Groesse::MinHoehe);
    case T::MaxWidth:
        return ohneZahl ? c : groesse(&Groesse::MaxBreite);
    case T::MaxHeight:
        return ohneZahl ? c : groesse(&Groesse::MaxHoehe);
    case T::AlignLeft:
        return ausrichtung(W::Links, S::Keine);
    case T::AlignCenter:
        return ausrichtung(W::Mitte, S::Keine);
    case T::AlignRight:
        return ausrichtung(W::Rechts, S::Keine);
    case T::AlignTop:
        return ausrichtung(W::Keine, S::Oben);
    case T::AlignMiddle:
        return ausrichtung(W::Keine, S::Mitte);
    case T::AlignBottom:
        return ausrichtung(W::Keine, S::Unten);
    case T::Background: {
        if (ohneText)
            return c;
        auto& k = kastenFuer();
        // Two steps, because the orders differ: ConvertHtmlColor moves alpha from the end to the
        // front, where Farbe expects it. Text that is no colour makes Farbe throw
        // std::invalid_argument, which passes through from here.
        k.Hintergrund = Farbe(ConvertHtmlColor(*node.TextValue));
        return innen(k);
    }
    case T::Border: {
        if (ohneZahl)
            return c;
        auto& k = kastenFuer();
        // Taken as points, unlike the paddings and sizes, which go through Mm. The font size below
        // is not converted either.
        k.Rahmen = *n;
        return innen(k);
    }
    case T::BorderColor: {
        if (ohneText)
            return c;
        auto& k = kastenFuer();
        k.RahmenFarbe = Farbe(ConvertHtmlColor(*node.TextValue));
        return innen(k);
    }
    case T::FontFamily: {
        if (ohneText)
            return c;
        const QStringList familien = Schriftarten::MitErsatz(QString::fromStdString(*node.TextValue));
        // With no usable family the surrounding font stays in force.
        if (familien.isEmpty())
            return c;
        TextStil s;
        s.Familien = familien;
        return stil(s);
    }
    case T::FontSize: {
        if (ohneZahl)
            return c;
        TextStil s;
        s.Groesse = *n;
        return stil(s);
    }
    case T::FontColor: {
        if (ohneText)
            return c;
        TextStil s;
        s.Farbe = Farbe(ConvertHtmlColor(*node.TextValue));
        return stil(s);
    }
    case T::Bold:
    case T::SemiBold: {
        TextStil s;
        s.Gewicht = node.Type == T::Bold ? 700 : 600;
        return stil(s);
    }
    case T::Italic: {
        TextStil s;
        s.Kursiv = true;
        return stil(s);
    }
    case T::ShowOnce:
        return c.Setze<Einmal>(Einmal::Art::NurErstesMal).Innen;
    case T::SkipOnce:
        return c.Setze<Einmal>(Einmal::Art::AbZweitemMal).Innen;
    // ShowIf and CollapseIfEmpty end up here as well; RenderContainer has already acted on them.
    default:
        return c;
    }
}

// Sets the content element into the innermost wrapper. Column and Row call RenderContainer for
// their children, which closes the recursion; the other kinds end it.
void LayoutScriptRenderer::RenderContent(Behaelter& c, const LayoutScriptNode& node,
                                         const std::string& pfad) const {
    switch (node.Type) {
    case LayoutCommandType::Column: {
        auto& spalte = c.Setze<Spalte>();
        for (std::size_t i = 0; i < node.Children.size(); ++i)
            RenderContainer(spalte.Eintrag(), node.Children[i]->Children, true,
                            pfad + "/Item[" + std::to_string(i) + "]");
        return;
    }
    case LayoutCommandType::Row: {
        auto& zeile = c.Setze<Zeile>();
        for (std::size_t i = 0; i < node.Children.size(); ++i) {
            const auto& kind = *node.Children[i];
            Behaelter* fach = nullptr;
            // A relative item gets weight 1, so relative items share the remaining width equally.
            // A constant item without a number gets 50, converted by Mm, and any other kind is as
            // wide as its content.
            if (kind.Type == LayoutCommandType::RelativeItem)
                fach = &zeile.Relativ(1);
            else if (kind.Type == LayoutCommandType::ConstantItem)
                fach = &zeile.Konstant(Mm(kind.NumberValue.value_or(50)));
            else
                fach = &zeile.Auto();
            RenderContainer(*fach, kind.Children, true,
                            pfad + "/" + Typname(kind.Type) + "[" + std::to_string(i) + "]");
        }
        return;
    }
    case LayoutCommandType::Text:
        // The template is checked, not its result, so a page number marker that comes only from a
        // variable's value prints as plain text.
        if (ContainsPageNumberPlaceholder(node.TextValue))
            RenderTextWithPageNumbers(c.Setze<Text>(), node.TextValue);
        else
            c.Setze<Text>(QString::fromStdString(RenderTemplate(node.TextValue)));
        return;
    case LayoutCommandType::Image: {
        // Uploaded bytes win over an image variable. QByteArray copies them, so the element does
        // not depend on the node.
        if (node.ByteValue && !node.ByteValue->empty()) {
            c.Setze<Bild>(QByteArray(reinterpret_cast<const char*>(node.ByteValue->data()),
                                     static_cast<qsizetype>(node.ByteValue->size())));
            return;
        }
        const std::string name = QString::fromStdString(node.TextValue.value_or("")).trimmed().toStdString();
        if (name.empty())
            throw LayoutScriptFehler("Ein Bild im Drucklayout hat weder ein hochgeladenes Bild noch eine "
                                     "Bildvariable. Laden Sie im "
                                     "Drucklayout ein Bild hoch oder wählen Sie bei „Bildvariable“ einen "
                                     "Eintrag aus der Liste (Stelle " +
                                     pfad + ").");
        // Three outcomes: bytes are drawn, a variable that exists but is empty leaves the place
        // blank, and anything else, such as an unknown name or undecodable text, stops the print
        // with the path in the message.
        const Bildwert wert = EvaluateImage(name);
        if (!wert.Bytes.empty())
            c.Setze<Bild>(QByteArray(reinterpret_cast<const char*>(wert.Bytes.data()),
                                     static_cast<qsizetype>(wert.Bytes.size())));
        else if (!wert.VorhandenAberLeer)
            throw LayoutScriptFehler(
                "Die Bildvariable „" + name +
                "“ im Drucklayout gibt es für diesen Druck nicht, oder sie enthält kein Bild. Wählen Sie im "
                "Drucklayout bei „Bildvariable“ einen Eintrag aus der Liste oder laden Sie ein Bild hoch "
                "(Stelle " +
                pfad + ").");
        return;
    }
    case LayoutCommandType::Line:
        c.Setze<Linie>(node.NumberValue.value_or(1));
        return;
    case LayoutCommandType::Baustein:
        throw LayoutScriptFehler(
            "Das Drucklayout enthält einen Baustein (z. B. „Ganzes Formular“), den es bei diesem "
            "Druck nicht gibt. Bausteine gibt es nur im Druck eines Formulars – entfernen Sie "
            "ihn im Layout-Designer (Stelle " +
            pfad + ").");
    default:
        return;
    }
}

} // namespace Ordavin::Kern::Druck
