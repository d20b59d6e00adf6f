/*
 * Mirrors the selected block or column of a layout script in editable fields and writes edits back
 * into its nodes. Laden fills the fields from the node. A setter stores and announces a changed
 * value, then alters the node, mostly through amBlock, and reports it with m_liste.Geaendert().
 * The list's laedtAuswahl flag separates the two directions: while it is set, the handlers write
 * nothing, so filling the fields is not taken for an edit. The commands for placeholders and
 * colours go through the same setters, while an uploaded picture is written to the node by
 * bildUebernehmen.
 */
#include "Blockeditor.h"

#include "Blockliste.h"
#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <QRegularExpression>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>

namespace Ordavin::ViewModels {
namespace {

using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
using Velmora::PrintDesigner::Core::Dsl::IstSpaltenart;
using Typ = Blockeditor::Typ;
using Dezimal = Blockeditor::Dezimal;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

/// A number of a script as the editors show it: the double's shortest exact digits.
std::optional<Dezimal> Dezimalzahl(const std::optional<double>& zahl) {
    // A missing number stays missing and does not become 0, so an unset size and a size of 0
    // remain different in the fields.
    if (!zahl)
        return std::nullopt;
    return Dezimal::FromDouble(*zahl, 15);
}

std::optional<double> AlsDouble(const std::optional<Dezimal>& wert) {
    return wert ? std::optional(wert->ToDouble()) : std::nullopt;
}

// Each entry holds a group, a label and the expression that PlatzhalterAnhaengen puts into the
// text unchanged. An expression may mix fixed words with several fields, as the one for place and
// date does.
std::vector<Platzhalter> Platzhaltertabelle() {
    return {
        {"Praxis", "Name der Praxis", "{[Betriebstaette.Name]}"},
        {"Praxis", "Namenszusatz", "{[Betriebstaette.Namenszusatz]}"},
        {"Praxis", "Anschrift in einer Zeile", "{[Betriebstaette.Adresszeile]}"},
        {"Praxis", "Straße", "{[Betriebstaette.Strasse]}"},
        {"Praxis", "PLZ und Ort", "{[Betriebstaette.Plz]} {[Betriebstaette.Ort]}"},
        {"Praxis", "Telefon", "{[Betriebstaette.Telefon]}"},
        {"Praxis", "Fax", "{[Betriebstaette.Fax]}"},
        {"Praxis", "E-Mail", "{[Betriebstaette.Email]}"},
        {"Praxis", "Internet", "{[Betriebstaette.Web]}"},
        {"Behandler", "Name", "{[Leistungserbringer.Fullname]}"},
        {"Behandler", "Praxiszeilen", "{[Leistungserbringer.Praxiszeilen]}"},
        {"Patient", "Name", "{[Patient.Fullname]}"},
        {"Patient", "Anschrift (mehrzeilig)", "{[Patient.Adresse]}"},
        {"Patient", "Anschrift in einer Zeile", "{[Patient.AdresseInline]}"},
        {"Patient", "Anrede („Sehr geehrte Frau …“)", "{[Patient.Anredeformel]}"},
        {"Patient", "Geburtsdatum", "{FormatDate([Patient.Geburtsdatum])}"},
        {"Patient", "Telefon", "{[Patient.KontaktlisteDruck]}"},
        {"Rezept", "Datum", "{FormatDate([Akte.Datum])}"},
        {"Rezept", "Ort und Datum", "{[Betriebstaette.Ort]}, den {FormatDate([Akte.Datum])}"},
        {"Rezept", "Seite x von y", "Seite #CurrentPageNumber von #TotalPages"},
    };
}

// The values have the form # and six hexadecimal digits, which OnFarbeChanged requires. An entry
// in another form would appear in the colour field but leave the block as it was.
std::vector<Farbvorschlag> Farbtabelle() {
    return {{"Schwarz", "#000000"}, {"Dunkelgrau", "#4b5563"}, {"Grau", "#9ca3af"}, {"Hellgrau", "#e5e7eb"},
            {"Orange", "#b45309"},  {"Blau", "#1d4ed8"},       {"Grün", "#15803d"}, {"Rot", "#b91c1c"}};
}

} // namespace

// The order of the three page rules is part of their meaning: the position is the index that
// setSeitenregelIndex turns into a setting and that Laden works out again.
Blockeditor::Blockeditor(Blockliste& liste, Dialoge::IDialoge& dialoge, FehlerZeigen fehlerZeigen,
                         QObject* parent)
    : ViewModel(parent), m_liste(liste), m_dialoge(dialoge), m_fehlerZeigen(std::move(fehlerZeigen)),
      m_seitenregeln{QStringLiteral("Auf jeder Seite"), QStringLiteral("Nur auf der ersten Seite"),
                     QStringLiteral("Ab der zweiten Seite")} {
    {
        std::vector<std::unique_ptr<FarbvorschlagZeile>> zeilen;
        for (auto& vorschlag : Farbtabelle())
            zeilen.push_back(std::make_unique<FarbvorschlagZeile>(std::move(vorschlag)));
        m_farben.ersetzen(std::move(zeilen));
    }
    {
        std::vector<std::unique_ptr<PlatzhalterZeile>> zeilen;
        for (auto& platzhalter : Platzhaltertabelle())
            zeilen.push_back(std::make_unique<PlatzhalterZeile>(std::move(platzhalter)));
        m_platzhalterListe.ersetzen(std::move(zeilen));
    }
    // The three commands share this handler for their failures, so these appear in the same place
    // as the messages of the upload.
    const auto zeigen = [this](const QString& meldung) { m_fehlerZeigen(meldung); };
    m_platzhalterAnhaengenCommand = new Befehl(
        [this](const QVariant& parameter) {
            // The view hands over a bare expression when its text box is not there to take it.
            if (parameter.typeId() == QMetaType::QString) {
                // A local record is enough here, since PlatzhalterAnhaengen uses the pointer only
                // during the call. Group and label stay empty because just the expression is read.
                const Platzhalter ausdruck{"", "", parameter.toString().toStdString()};
                PlatzhalterAnhaengen(&ausdruck);
                return QtFuture::makeReadyFuture();
            }
            // A parameter that is no placeholder row ends as a null pointer, which
            // PlatzhalterAnhaengen ignores.
            const auto* zeile = qobject_cast<PlatzhalterZeile*>(parameter.value<QObject*>());
            PlatzhalterAnhaengen(zeile ? &zeile->satz() : nullptr);
            return QtFuture::makeReadyFuture();
        },
        zeigen, {}, this);
    m_farbeWaehlenCommand = new Befehl(
        [this](const QVariant& parameter) {
            const auto* zeile = qobject_cast<FarbvorschlagZeile*>(parameter.value<QObject*>());
            FarbeWaehlen(zeile ? &zeile->satz() : nullptr);
            return QtFuture::makeReadyFuture();
        },
        zeigen, {}, this);
    m_bildHochladenCommand = Befehl::async([this] { return BildHochladen(); }, zeigen, {}, this);
}

// The list's laedtAuswahl flag must be set during this call, and it is not set here. The setters
// run their usual handlers, so without the flag a loaded value that differs from the previous one
// would be written back and reported as an edit.
void Blockeditor::Laden(StrukturEintrag* zeile) {
    const auto knoten = zeile ? zeile->knoten() : nullptr;
    if (knoten && IstSpaltenart(knoten->Type)) {
        // Index 1 is ConstantItem, 2 is AutoItem and 0 is what remains of the column kinds.
        // OnSpaltenartIndexChanged holds the reverse mapping, and the two must agree.
        setSpaltenartIndex(knoten->Type == Typ::ConstantItem ? 1 : knoten->Type == Typ::AutoItem ? 2 : 0);
        setSpaltenbreite(Dezimalzahl(knoten->NumberValue));
    }
    const auto block = m_liste.Block();
    // Without a block the block fields keep their last values; amBlock finds no block either, so
    // an edit of them is not written anywhere.
    if (!block)
        return;
    using B = LayoutScriptBearbeitung;
    const auto inhalt = B::Inhalt(block);
    const auto textOderNichts = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional(Text(text));
    };
    // A text node without a value shows as an empty string, while other content gives no value at
    // all, so an empty text can be told from a block that has no text.
    setBlockText(inhalt && inhalt->Type == Typ::Text ? std::optional(Text(inhalt->TextValue.value_or("")))
                                                     : std::nullopt);
    setSchriftgroesse(Zahl(block, Typ::FontSize));
    // Both weights show as bold, which is why setFett has to deal with both as well.
    setFett(B::Hat(block, Typ::Bold) || B::Hat(block, Typ::SemiBold));
    setKursiv(B::Hat(block, Typ::Italic));
    setFarbe(textOderNichts(B::Text(block, Typ::FontColor)));
    // A block without an alignment setting counts as left, index 0. If it had both others, the
    // centred one would win.
    setAusrichtungIndex(B::Hat(block, Typ::AlignCenter) ? 1 : B::Hat(block, Typ::AlignRight) ? 2 : 0);
    setAbstandOben(Zahl(block, Typ::PaddingTop));
    setAbstandUnten(Zahl(block, Typ::PaddingBottom));
    setLeerAusblenden(B::Hat(block, Typ::CollapseIfEmpty));
    setSeitenregelIndex(B::Hat(block, Typ::ShowOnce) ? 1 : B::Hat(block, Typ::SkipOnce) ? 2 : 0);
    setBedingung(textOderNichts(B::Text(block, Typ::ShowIf)));
    // The bytes alone decide between logo and own picture. Bytes that cannot be decoded still
    // count as an own picture, but BitmapAus then gives nothing to show.
    const bool hatBytes = inhalt && inhalt->ByteValue && !inhalt->ByteValue->empty();
    setIstPraxislogo(!hatBytes);
    setEigenesBild(hatBytes ? BitmapAus(*inhalt->ByteValue) : std::nullopt);
    setBildhoehe(Zahl(block, Typ::Height));
    // A line without a stored thickness shows 1; content that is no line shows no thickness.
    setLinienstaerke(inhalt && inhalt->Type == Typ::Line
                         ? std::optional(Dezimalzahl(inhalt->NumberValue).value_or(Dezimal(1)))
                         : std::nullopt);
}

// ---- setters -------------------------------------------------------------------------------------------

void Blockeditor::setSpaltenartIndex(int wert) {
    // An equal value stops here, since the handler runs only when setzen reports a change. Setting
    // the same index twice therefore reaches the script once.
    if (setzen(m_spaltenartIndex, wert, &Blockeditor::spaltenartIndexChanged))
        OnSpaltenartIndexChanged();
}

void Blockeditor::setSpaltenbreite(const std::optional<Dezimal>& wert) {
    if (setzen(m_spaltenbreite, wert, &Blockeditor::spaltenbreiteChanged))
        OnSpaltenbreiteChanged();
}

void Blockeditor::setBlockText(const std::optional<QString>& wert) {
    if (setzen(m_blockText, wert, &Blockeditor::blockTextChanged))
        amBlock([&](const Knoten& block) {
            // The text belongs to the content node inside the block and not to the block's
            // settings, so it is looked up at the moment of writing and its type is checked.
            const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
            if (inhalt && inhalt->Type == Typ::Text)
                inhalt->TextValue = m_blockText.value_or(QString()).toStdString();
        });
}

void Blockeditor::setSchriftgroesse(const std::optional<Dezimal>& wert) {
    // An emptied field removes the size from the block instead of storing 0. The spacing and
    // height setters work the same way through setzeEinstellung.
    if (setzen(m_schriftgroesse, wert, &Blockeditor::schriftgroesseChanged))
        amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::FontSize, m_schriftgroesse); });
}

void Blockeditor::setFett(bool wert) {
    if (setzen(m_fett, wert, &Blockeditor::fettChanged))
        amBlock([&](const Knoten& block) {
            // SemiBold goes in both directions. If it stayed when bold is switched off, Laden
            // would show the block as bold again; when bold is switched on, Bold takes its place.
            LayoutScriptBearbeitung::Entfernen(block, Typ::SemiBold);
            schalteEinstellung(block, Typ::Bold, m_fett);
        });
}

void Blockeditor::setKursiv(bool wert) {
    if (setzen(m_kursiv, wert, &Blockeditor::kursivChanged))
        amBlock([&](const Knoten& block) { schalteEinstellung(block, Typ::Italic, m_kursiv); });
}

void Blockeditor::setFarbe(const std::optional<QString>& wert) {
    if (setzen(m_farbe, wert, &Blockeditor::farbeChanged))
        OnFarbeChanged();
}

void Blockeditor::setAusrichtungIndex(int wert) {
    if (setzen(m_ausrichtungIndex, wert, &Blockeditor::ausrichtungIndexChanged))
        amBlock([&](const Knoten& block) {
            // Left is written as a setting of its own, although Laden also reads a block without
            // any alignment as left. SetzeEine gets the whole group of alignments along with the
            // one that is to hold.
            const auto ausrichtung = m_ausrichtungIndex == 1   ? Typ::AlignCenter
                                     : m_ausrichtungIndex == 2 ? Typ::AlignRight
                                                               : Typ::AlignLeft;
            LayoutScriptBearbeitung::SetzeEine(block, ausrichtung, LayoutScriptBearbeitung::Ausrichtungen());
        });
}

void Blockeditor::setAbstandOben(const std::optional<Dezimal>& wert) {
    if (setzen(m_abstandOben, wert, &Blockeditor::abstandObenChanged))
        amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::PaddingTop, m_abstandOben); });
}

void Blockeditor::setAbstandUnten(const std::optional<Dezimal>& wert) {
    if (setzen(m_abstandUnten, wert, &Blockeditor::abstandUntenChanged))
        amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::PaddingBottom, m_abstandUnten); });
}

void Blockeditor::setLeerAusblenden(bool wert) {
    if (setzen(m_leerAusblenden, wert, &Blockeditor::leerAusblendenChanged))
        amBlock(
            [&](const Knoten& block) { schalteEinstellung(block, Typ::CollapseIfEmpty, m_leerAusblenden); });
}

void Blockeditor::setSeitenregelIndex(int wert) {
    if (setzen(m_seitenregelIndex, wert, &Blockeditor::seitenregelIndexChanged))
        amBlock([&](const Knoten& block) {
            // Index 0, on every page, has no setting of its own and is passed on as no rule.
            const auto regel = m_seitenregelIndex == 1   ? std::optional(Typ::ShowOnce)
                               : m_seitenregelIndex == 2 ? std::optional(Typ::SkipOnce)
                                                         : std::nullopt;
            LayoutScriptBearbeitung::SetzeSeitenregel(block, regel);
        });
}

void Blockeditor::setBedingung(const std::optional<QString>& wert) {
    if (setzen(m_bedingung, wert, &Blockeditor::bedingungChanged))
        amBlock([&](const Knoten& block) {
            const auto bedingung = m_bedingung.value_or(QString());
            // A condition of blanks alone counts as none and is removed. Any other text is stored
            // as typed, with its outer blanks.
            if (bedingung.trimmed().isEmpty())
                LayoutScriptBearbeitung::Entfernen(block, Typ::ShowIf);
            else
                LayoutScriptBearbeitung::Einstellung(block, Typ::ShowIf)->TextValue = bedingung.toStdString();
        });
}

void Blockeditor::setIstPraxislogo(bool wert) {
    if (setzen(m_istPraxislogo, wert, &Blockeditor::istPraxislogoChanged))
        OnIstPraxislogoChanged();
}

void Blockeditor::setEigenesBild(const std::optional<QImage>& wert) {
    // Pictures compare by identity: a new decode is a new picture even with the same pixels.
    const bool gleich = m_eigenesBild.has_value() == wert.has_value() &&
                        (!wert || m_eigenesBild->cacheKey() == wert->cacheKey());
    if (gleich)
        return;
    // No handler follows, because this is just the picture on show. The bytes in the script are
    // written by bildUebernehmen and cleared by OnIstPraxislogoChanged.
    m_eigenesBild = wert;
    emit eigenesBildChanged();
}

void Blockeditor::setBildhoehe(const std::optional<Dezimal>& wert) {
    if (setzen(m_bildhoehe, wert, &Blockeditor::bildhoeheChanged))
        amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::Height, m_bildhoehe); });
}

void Blockeditor::setLinienstaerke(const std::optional<Dezimal>& wert) {
    if (setzen(m_linienstaerke, wert, &Blockeditor::linienstaerkeChanged))
        amBlock([&](const Knoten& block) {
            const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
            // An emptied field is passed on as no value, and other content than a line is left
            // alone.
            if (inhalt && inhalt->Type == Typ::Line)
                LayoutScriptBearbeitung::SetzeLinienstaerke(inhalt, AlsDouble(m_linienstaerke));
        });
}

// ---- change handlers -----------------------------------------------------------------------------------

void Blockeditor::amBlock(const std::function<void(const Knoten&)>& aenderung) {
    // Common path of the block setters: nothing is written while a selection is being loaded or
    // when no block is selected. The field itself has already changed and sent its notice by then.
    if (m_liste.laedtAuswahl())
        return;
    const auto block = m_liste.Block();
    if (!block)
        return;
    // The change comes before the report, so whoever reacts to Geaendert() finds the new state in
    // the script.
    aenderung(block);
    m_liste.Geaendert();
}

void Blockeditor::setzeEinstellung(const Knoten& block, Typ typ, const std::optional<Dezimal>& wert) {
    if (wert)
        LayoutScriptBearbeitung::Einstellung(block, typ)->NumberValue = wert->ToDouble();
    else
        LayoutScriptBearbeitung::Entfernen(block, typ);
}

void Blockeditor::schalteEinstellung(const Knoten& block, Typ typ, bool an) {
    if (an)
        LayoutScriptBearbeitung::Einstellung(block, typ);
    else
        LayoutScriptBearbeitung::Entfernen(block, typ);
}

void Blockeditor::OnSpaltenartIndexChanged() {
    if (m_liste.laedtAuswahl())
        return;
    const auto spalte = m_liste.ausgewaehlteSpalte();
    if (!spalte)
        return;
    const auto art = m_spaltenartIndex == 1   ? Typ::ConstantItem
                     : m_spaltenartIndex == 2 ? Typ::AutoItem
                                              : Typ::RelativeItem;
    // The script changes the kind, not this handler, and the node's number may be another one
    // afterwards. That is why the width is read again from the node below.
    m_liste.aktuellesSkript()->SetzeSpaltenart(spalte, art);
    // The width follows the new kind without being written back by its own handler.
    m_liste.setLaedtAuswahl(true);
    setSpaltenbreite(Dezimalzahl(spalte->NumberValue));
    // Setting the flag back to false is right here because the check at the start has returned if
    // it was already set.
    m_liste.setLaedtAuswahl(false);
    m_liste.Geaendert();
}

void Blockeditor::OnSpaltenbreiteChanged() {
    if (m_liste.laedtAuswahl())
        return;
    const auto spalte = m_liste.ausgewaehlteSpalte();
    if (!spalte)
        return;
    // The width is written for a ConstantItem column only; for the other kinds the number stays in
    // the field and does not reach the node.
    if (spalte->Type == Typ::ConstantItem)
        LayoutScriptBearbeitung::SetzeSpaltenbreite(spalte, AlsDouble(m_spaltenbreite));
    m_liste.Geaendert();
}

void Blockeditor::OnFarbeChanged() {
    if (m_liste.laedtAuswahl())
        return;
    const auto block = m_liste.Block();
    if (!block)
        return;
    // Exactly six digits are accepted: "#1d4ed8" is written to the block, while "#1d4" on the way
    // there is not. Blanks around the text are cut off first, so the script holds the bare colour.
    static const QRegularExpression sechsStellen(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const auto farbe = m_farbe.value_or(QString()).trimmed();
    if (farbe.isEmpty())
        LayoutScriptBearbeitung::Entfernen(block, Typ::FontColor);
    else if (sechsStellen.match(farbe).hasMatch())
        LayoutScriptBearbeitung::Einstellung(block, Typ::FontColor)->TextValue = farbe.toStdString();
    else
        // Half-typed colours leave the block as it was until the text is a colour.
        return;
    m_liste.Geaendert();
}

void Blockeditor::OnIstPraxislogoChanged() {
    // Switching to the own picture changes nothing until a file is uploaded.
    if (m_liste.laedtAuswahl() || !m_istPraxislogo || !m_liste.aktuellesSkript())
        return;
    if (const auto block = m_liste.Block()) {
        const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
        if (inhalt && inhalt->Type == Typ::Image) {
            // The bytes must go, since Laden takes a node that has any for an own picture. The
            // logo is then named by the text value alone.
            inhalt->ByteValue.reset();
            inhalt->TextValue = Blockliste::Praxislogo;
        }
        m_liste.Geaendert();
    }
    // The picture on show is dropped last; its setter has no handler, so this causes no second
    // report.
    setEigenesBild(std::nullopt);
}

// ---- commands ------------------------------------------------------------------------------------------

void Blockeditor::PlatzhalterAnhaengen(const Platzhalter* platzhalter) {
    // The expression is added only to text content. Without this check the text field would take
    // it while the block has no place for it.
    if (!platzhalter || !m_liste.aktuellesSkript() || !m_liste.inhaltIst(Typ::Text))
        return;
    const auto ausdruck = Text(platzhalter->Ausdruck);
    const auto bisher = m_blockText.value_or(QString());
    // Goes through the setter, so the block is written and the change reported there. A single
    // space separates the parts: "Tel." becomes "Tel. {[Betriebstaette.Telefon]}", and an empty
    // text becomes the expression alone.
    setBlockText(bisher.isEmpty() ? ausdruck : bisher + " " + ausdruck);
}

void Blockeditor::FarbeWaehlen(const Farbvorschlag* vorschlag) {
    if (!vorschlag || !m_liste.aktuellesSkript())
        return;
    // A suggestion takes the same way as a typed colour, including the check of its form; choosing
    // the colour already in the field changes nothing.
    setFarbe(Text(vorschlag->Wert));
}

QFuture<void> Blockeditor::BildHochladen() {
    if (!m_liste.aktuellesSkript())
        return QtFuture::makeReadyFuture();
    // The old message is cleared before the content is checked, so it also disappears when the
    // selected block cannot take a picture.
    m_fehlerZeigen(std::nullopt);
    if (!m_liste.inhaltIst(Typ::Image))
        return QtFuture::makeReadyFuture();
    // Whatever fails beyond the reader's own refusals ends the command's future and reaches `fehler`.
    return danach(
        this, m_dialoge.BildWaehlen(QStringLiteral("Bild für die Druckvorlage wählen")),
        [this](const std::optional<QString>& pfad) {
            // A cancelled file choice is no failure: the command ends without a message, and the
            // block keeps its picture.
            if (!pfad)
                return QtFuture::makeReadyFuture();
            const Bildleser::Texte texte{
                QStringLiteral("Das Bild ist größer als 2 MB. Bitte eine kleinere Fassung wählen."),
                QStringLiteral("Das ist kein PNG- oder JPEG-Bild. Bitte ein Bild als PNG oder JPEG wählen.")};
            return danach(this, Bildleser::LesenImHintergrund(*pfad, texte),
                          [this](const Bildleser::Ergebnis& gelesen) { bildUebernehmen(gelesen); });
        });
}

void Blockeditor::bildUebernehmen(const Bildleser::Ergebnis& gelesen) {
    // Missing bytes mean the reader refused the file. Its message is shown, and script and fields
    // stay as they were.
    if (!gelesen.bytes) {
        m_fehlerZeigen(gelesen.fehler);
        return;
    }
    if (const auto inhalt = LayoutScriptBearbeitung::Inhalt(m_liste.Block());
        inhalt && inhalt->Type == Typ::Image) {
        // The node gets its own copy of the file's bytes as they were read, not a newly encoded
        // form of the decoded picture.
        inhalt->ByteValue = std::vector<std::uint8_t>(gelesen.bytes->begin(), gelesen.bytes->end());
        // The text value may still name the practice logo, as OnIstPraxislogoChanged writes it
        // there, so it is emptied along with storing the bytes.
        inhalt->TextValue = "";
    }
    // The upload itself stands for the own picture; the logo handler must not undo it.
    m_liste.setLaedtAuswahl(true);
    setIstPraxislogo(false);
    m_liste.setLaedtAuswahl(false);
    // A file can begin like a PNG or JPEG and still not decode. Its bytes are kept then and no
    // picture is shown, which is also what Laden makes of such a node.
    setEigenesBild(gelesen.bild.isNull() ? std::nullopt : std::optional(gelesen.bild));
    m_liste.Geaendert();
}

std::optional<Dezimal> Blockeditor::Zahl(const Knoten& block, Typ typ) {
    return Dezimalzahl(LayoutScriptBearbeitung::Zahl(block, typ));
}

std::optional<QImage> Blockeditor::BitmapAus(const std::vector<std::uint8_t>& bytes) {
    QImage bild;
    // Bytes that do not decode give no value instead of a null image, so a picture held in the
    // field is one that can be shown.
    if (!bild.loadFromData(bytes.data(), static_cast<int>(bytes.size())) || bild.isNull())
        return std::nullopt;
    return bild;
}

} // namespace Ordavin::ViewModels
