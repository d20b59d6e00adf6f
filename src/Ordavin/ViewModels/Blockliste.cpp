/*
 * Keeps one layout script for each area passed in and shows the current one as a flat list of
 * lines, columns and blocks. The structure commands share one path: change the script through
 * LayoutScriptBearbeitung, rebuild the rows with StrukturAufbauen and plan a preview. Edits of a
 * setting take the shorter path through Geaendert, which swaps just the selected row. The
 * selection is a raw pointer to a row of the list, so replacing rows must be followed by
 * setAuswahl. Commands that wait for a dialog or the clipboard remember their area first, because
 * the user may switch areas meanwhile.
 */
#include "Blockliste.h"

#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Velmora.PrintDesigner.Core/Blockplatzierung.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>
#include <algorithm>

namespace Ordavin::ViewModels {
namespace {

using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
using Velmora::PrintDesigner::Core::Dsl::IstSpaltenart;
using Typ = Blockliste::Typ;

// The list is flat, so the indents alone show the nesting: a column stands 18 further in than its
// line, a block 18 further than its column.
constexpr double ZeilenEinzug = 0;
constexpr double SpaltenEinzug = 18;
constexpr double BlockEinzug = 36;

// The script core works with std::string, the views with QString; the bytes are read as UTF-8.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

Blockliste::Blockliste(const std::map<Vorlagenbereich, std::optional<std::string>>& skripte,
                       Dialoge::IDialoge& dialoge, std::function<void(StrukturEintrag*)> auswahlLaden,
                       std::function<void()> vorschauPlanen, QObject* parent)
    : ViewModel(parent), m_dialoge(dialoge), m_auswahlLaden(std::move(auswahlLaden)),
      m_vorschauPlanen(std::move(vorschauPlanen)) {
    // An area without stored text still gets a script, an empty one, so skript() finds it and the
    // user can start adding lines. No rows are built here; the list fills with the first call of
    // StrukturAufbauen.
    for (const auto& [bereich, text] : skripte) {
        // Document and editor live together on the heap, so their addresses stay the same when the
        // pointer moves into the map. The document has to be filled before the editor is made for
        // it.
        auto skript = std::make_unique<Skriptbereich>();
        skript->dokument =
            Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(text.value_or(""));
        skript->bearbeitung = std::make_unique<LayoutScriptBearbeitung>(skript->dokument);
        skript->bearbeitung->Normalisieren();
        m_skripte.emplace(bereich, std::move(skript));
    }
}

Blockliste::~Blockliste() = default;

// Gives null for an area that came without a script, so callers check before they edit. The map
// keeps ownership.
LayoutScriptBearbeitung* Blockliste::skript(Vorlagenbereich bereich) const {
    const auto gefunden = m_skripte.find(bereich);
    return gefunden == m_skripte.end() ? nullptr : gefunden->second->bearbeitung.get();
}

// The clipboard functions work on the whole document and not on its editor, hence this second
// lookup. It too gives null for an area without a script.
Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument* Blockliste::aktuellesDokument() const {
    const auto gefunden = m_skripte.find(m_bereich);
    return gefunden == m_skripte.end() ? nullptr : &gefunden->second->dokument;
}

void Blockliste::setBereich(Vorlagenbereich wert) {
    if (m_bereich == wert)
        return;
    // Has to change before the rebuild, which lists the script of the current area. The old hint
    // goes as well, since it spoke of the area just left.
    m_bereich = wert;
    setHinweis(std::nullopt);
    // The node selected before belongs to another script and is not found there.
    StrukturAufbauen();
    emit bereichChanged();
    // Sent here too because setAuswahl stays silent when nothing was selected before and nothing
    // is selected now.
    emit keineAuswahlChanged();
}

QString Blockliste::bereichshinweis() const {
    switch (m_bereich) {
    case Vorlagenbereich::Kopf:
        return QStringLiteral("Steht oben auf jeder Seite. Leer = der Standardkopf mit Behandler und "
                              "Praxiszeilen. „Rp.:“ mit Ort und Datum setzt das Rezept selbst darunter.");
    case Vorlagenbereich::Fuss:
        return QStringLiteral(
            "Steht unten auf jeder Seite. Leer = „Für“ mit Anschrift des Patienten und "
            "Unterschriftslinie. Ohne Patient im Fuß setzt das Rezept „Für“ selbst ans Ende.");
    case Vorlagenbereich::Hintergrund:
        return QStringLiteral(
            "Liegt hinter dem Rezept, z. B. Briefpapier, Logo oder Wasserzeichen in heller Farbe.");
    default:
        return QStringLiteral("Papier, Ränder und Grundschrift der Vorlage.");
    }
}

void Blockliste::StrukturAufbauen(const Knoten& knoten) {
    // A node passed in wins; otherwise the present selection is kept. It is remembered as a node
    // and not as a row, because every row is made anew below.
    const auto auszuwaehlen = knoten ? knoten : ausgewaehlterKnoten();
    std::vector<std::unique_ptr<StrukturEintrag>> zeilen;
    if (auto* skript = aktuellesSkript()) {
        int zeilennummer = 0;
        for (const auto& zeile : skript->Wurzel()->Children) {
            const auto spalten = LayoutScriptBearbeitung::Spalten(zeile);
            // One column reads "1 Spalte"; other counts take the plural, such as "0 Spalten" or "3
            // Spalten".
            const auto spaltentext =
                spalten.size() == 1 ? QStringLiteral("1 Spalte")
                                    : QString::number(static_cast<qsizetype>(spalten.size())) + " Spalten";
            zeilen.push_back(std::make_unique<StrukturEintrag>(
                zeile, "Zeile " + QString::number(++zeilennummer), spaltentext,
                QStringLiteral("fa-table-rows"), ZeilenEinzug));
            // Starts again for each line. A single line with two columns and one block in the
            // first gives four rows: Zeile 1, Spalte 1, the block, Spalte 2.
            int spaltennummer = 0;
            for (const auto& spalte : spalten) {
                zeilen.push_back(
                    std::make_unique<StrukturEintrag>(spalte, "Spalte " + QString::number(++spaltennummer),
                                                      Text(LayoutScriptBearbeitung::Spaltenbreite(spalte)),
                                                      QStringLiteral("fa-table-columns"), SpaltenEinzug));
                for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalte))
                    zeilen.push_back(std::make_unique<StrukturEintrag>(
                        block, Text(LayoutScriptBearbeitung::Art(block)),
                        Text(LayoutScriptBearbeitung::Vorschau(block)), Symbol(block), BlockEinzug));
            }
        }
    }
    // The selection is looked up before the old lines go, so that it never points at a line of the old list.
    StrukturEintrag* neueAuswahl = nullptr;
    // If the node is no longer in the script, no row matches and the selection ends up empty.
    for (const auto& zeile : zeilen)
        if (auszuwaehlen && zeile->knoten() == auszuwaehlen) {
            neueAuswahl = zeile.get();
            break;
        }
    m_struktur.ersetzen(std::move(zeilen));
    emit strukturLeerChanged();
    // The new rows were made while the old ones still existed, so even a kept node now has a row
    // at another address. setAuswahl therefore sees a change and loads the editors again.
    setAuswahl(neueAuswahl);
}

// Called after a setting of the selected node has changed. Replacing one row is enough, because
// such a change neither adds nor moves nodes.
void Blockliste::Geaendert() {
    auto* skript = aktuellesSkript();
    const int stelle = [&] {
        for (int i = 0; i < m_struktur.anzahl(); ++i)
            if (m_auswahl && m_struktur.at(i) == m_auswahl)
                return i;
        return -1;
    }();
    if (skript && stelle >= 0) {
        const auto knoten = m_auswahl->knoten();
        std::unique_ptr<StrukturEintrag> ersatz;
        // A block gets its title, preview and symbol worked out afresh. A column keeps title and
        // symbol, as its number is known only while the whole list is built, and takes just the
        // new width. A line matches neither case and keeps its row.
        if (skript->IstBlock(knoten))
            ersatz = std::make_unique<StrukturEintrag>(knoten, Text(LayoutScriptBearbeitung::Art(knoten)),
                                                       Text(LayoutScriptBearbeitung::Vorschau(knoten)),
                                                       Symbol(knoten), BlockEinzug);
        else if (IstSpaltenart(knoten->Type))
            ersatz = std::make_unique<StrukturEintrag>(knoten, m_auswahl->titel(),
                                                       Text(LayoutScriptBearbeitung::Spaltenbreite(knoten)),
                                                       m_auswahl->symbol(), SpaltenEinzug);
        if (ersatz) {
            // Stops setAuswahl from loading the editors: they already hold this node, and a reload
            // would run in the middle of the edit that led here.
            m_laedtAuswahl = true;
            // The raw pointer is taken before the move, which leaves ersatz empty.
            auto* neu = ersatz.get();
            m_struktur.ersetzen(stelle, std::move(ersatz));
            setAuswahl(neu);
            m_laedtAuswahl = false;
        }
    }
    // Runs even when no row was swapped, for instance after a change to a line.
    m_vorschauPlanen();
}

void Blockliste::setAuswahl(StrukturEintrag* zeile) {
    if (m_auswahl == zeile)
        return;
    // Set before the editors load, so that the loading code already gets the new node from Block()
    // or istSpalte().
    m_auswahl = zeile;
    // While a load is running, a nested call changes the selection but does not start a second
    // load.
    if (!m_laedtAuswahl) {
        m_laedtAuswahl = true;
        try {
            m_auswahlLaden(zeile);
        } catch (...) {
            // Without this reset, one failed load would leave the flag set and later selections
            // would no longer load their editors.
            m_laedtAuswahl = false;
            throw;
        }
        m_laedtAuswahl = false;
    }
    // The signals follow the load, so receivers find the editors filled. They are also sent when
    // Geaendert swaps the row of the same node, because the pointer differs.
    emit auswahlChanged();
    emit keineAuswahlChanged();
    emit auswahlGewechselt();
}

int Blockliste::weiter(int schritt) {
    const int anzahl = m_struktur.anzahl();
    // An empty list has to leave here: below, the upper bound would be -1, which std::clamp does
    // not allow with a lower bound of 0.
    if (anzahl == 0)
        return -1;
    // Without a selection a step forward begins at the first row and a step back at the last.
    // Otherwise the step stops at the ends: with five rows, +1 from row 4 stays at 4 and -1 from
    // row 2 goes to 1.
    const int stelle = m_auswahl ? m_struktur.stelle(m_auswahl) : -1;
    const int ziel =
        stelle < 0 ? (schritt > 0 ? 0 : anzahl - 1) : std::clamp(stelle + schritt, 0, anzahl - 1);
    setAuswahl(m_struktur.at(ziel));
    return ziel;
}

// Null when a line or a column is selected, so callers need no separate test for the kind of node.
Blockliste::Knoten Blockliste::Block() const {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    return skript && knoten && skript->IstBlock(knoten) ? knoten : nullptr;
}

bool Blockliste::istZeile() const {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    return skript && knoten && skript->IstZeile(knoten);
}

bool Blockliste::istSpalte() const {
    const auto knoten = ausgewaehlterKnoten();
    return knoten && IstSpaltenart(knoten->Type);
}

bool Blockliste::inhaltIst(Typ typ) const {
    // The type is that of the content inside the block, not of the block node itself.
    const auto inhalt = LayoutScriptBearbeitung::Inhalt(Block());
    return inhalt && inhalt->Type == typ;
}

// Makes the same test as SpalteHinzufuegen, so a command that is offered also finds a line to add
// to.
bool Blockliste::kannSpalte() const {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    return skript && knoten && skript->ZeileVon(knoten);
}

Blockliste::Knoten Blockliste::ausgewaehlteSpalte() const {
    const auto knoten = ausgewaehlterKnoten();
    return aktuellesSkript() && knoten && IstSpaltenart(knoten->Type) ? knoten : nullptr;
}

void Blockliste::setHinweis(const std::optional<QString>& wert) {
    setzen(m_hinweis, wert, &Blockliste::hinweisChanged);
}

// ---- structure commands --------------------------------------------------------------------------------

void Blockliste::ZeileHinzufuegen() {
    auto* skript = aktuellesSkript();
    if (!skript)
        return;
    // The new node is passed on, so the new line is selected at once. No selection is needed
    // beforehand, which lets an empty script get its first line.
    StrukturAufbauen(skript->ZeileHinzufuegen());
    m_vorschauPlanen();
}

void Blockliste::SpalteHinzufuegen() {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    if (!skript || !knoten)
        return;
    // The column goes into the line that holds the selected node, so it can be added while a block
    // is selected.
    const auto zeile = skript->ZeileVon(knoten);
    if (!zeile)
        return;
    const auto spalte = skript->SpalteHinzufuegen(zeile);
    if (!spalte)
        return;
    StrukturAufbauen(spalte);
    m_vorschauPlanen();
}

void Blockliste::InhaltHinzufuegen(Typ art) {
    auto* skript = aktuellesSkript();
    if (!skript)
        return;
    // The place for the block follows from the selection and is chosen by the core, which may find
    // no column.
    const auto spalte = Velmora::PrintDesigner::Core::SpalteFuerNeuenBlock(*skript, ausgewaehlterKnoten());
    const auto block = skript->BlockHinzufuegen(spalte, art);
    if (!block) {
        // The hint about the depth is given only if there was a column to put the block in;
        // otherwise the call ends without a word.
        if (spalte)
            setHinweis(Text(std::string(LayoutScriptBearbeitung::ZuTief)));
        return;
    }
    // A new picture block starts with the logo and a height of 20. Both are set before the
    // rebuild, because the row's text is taken from the block at that moment.
    if (art == Typ::Image) {
        LayoutScriptBearbeitung::Inhalt(block)->TextValue = Praxislogo;
        LayoutScriptBearbeitung::Einstellung(block, Typ::Height)->NumberValue = 20;
    }
    StrukturAufbauen(block);
    m_vorschauPlanen();
}

void Blockliste::Verschieben(int schritt) {
    using Velmora::PrintDesigner::Core::Schrittergebnis;
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    if (!skript || !knoten)
        return;
    // The node itself stays the same when it moves, so passing it to the rebuild keeps it selected
    // at its new place. In the other two cases the script is as before: too deep gives a hint, the
    // edge gives none.
    switch (Velmora::PrintDesigner::Core::Schreiten(*skript, knoten, schritt)) {
    case Schrittergebnis::Verschoben:
        StrukturAufbauen(knoten);
        m_vorschauPlanen();
        return;
    case Schrittergebnis::ZuTief:
        setHinweis(Text(std::string(LayoutScriptBearbeitung::ZuTief)));
        return;
    case Schrittergebnis::AmRand:
        return;
    }
}

void Blockliste::Loeschen() {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    if (!skript || !knoten)
        return;
    // Filled by Loeschen with the node to select next, since the current one is about to leave the
    // script.
    Knoten naechste;
    // A returned text means the deletion was refused; list and selection then stay as they are.
    if (const auto verweigert = skript->Loeschen(knoten, naechste)) {
        setHinweis(Text(*verweigert));
        return;
    }
    setHinweis(std::nullopt);
    // If there is no next node, the rebuild falls back to the deleted one, does not find it and
    // leaves nothing selected.
    StrukturAufbauen(naechste);
    m_vorschauPlanen();
}

QFuture<void> Blockliste::BereichLeeren() {
    auto* skript = aktuellesSkript();
    // Nothing to empty means nothing to ask, and the caller gets a future that is already
    // finished.
    if (!skript || skript->Wurzel()->Children.empty())
        return QtFuture::makeReadyFuture();
    const auto bereich = m_bereich;
    const auto name = bereich == Vorlagenbereich::Fuss          ? QStringLiteral("Fuß")
                      : bereich == Vorlagenbereich::Hintergrund ? QStringLiteral("Hintergrund")
                                                                : QStringLiteral("Kopf");
    auto antwort = m_dialoge.Fragen(
        name + " leeren?",
        "Alle Zeilen im " + name +
            " werden entfernt. Erst mit „Speichern“ gilt es für die Vorlage; leer druckt das "
            "Rezept den Standard.",
        QStringLiteral("Leeren"), QStringLiteral("Abbrechen"));
    return danach(this, antwort, [this, bereich](bool ja) {
        // The area may have changed while the question was open; the answer was about that one.
        if (ja)
            if (auto* skript = this->skript(bereich)) {
                skript->AllesLeeren();
                // The rows on screen are rebuilt only if they belong to the emptied area. The
                // preview is planned in both cases, because the script has changed.
                if (bereich == m_bereich) {
                    StrukturAufbauen();
                    setAuswahl(nullptr);
                }
                m_vorschauPlanen();
            }
    });
}

// ---- clipboard -----------------------------------------------------------------------------------------

QFuture<void> Blockliste::Kopieren() {
    auto* dokument = aktuellesDokument();
    if (!dokument)
        return QtFuture::makeReadyFuture();
    const auto knoten = ausgewaehlterKnoten();
    const auto kopie =
        Velmora::PrintDesigner::Core::LayoutZwischenablage::Kopieren(*dokument, knoten ? knoten->NodeId : "");
    // No copy means there was nothing to take, which is told apart from a clipboard that fails.
    if (!kopie) {
        setHinweis(QStringLiteral("Hier ist noch nichts zum Kopieren."));
        return QtFuture::makeReadyFuture();
    }
    const auto unerreichbar =
        QStringLiteral("Die Zwischenablage ist gerade nicht erreichbar. Bitte noch einmal versuchen.");
    QFuture<bool> kopiert;
    // The dialog can fail at once or later through its future. Both lead to the same hint, and the
    // caller gets a normally finished future instead of an exception.
    try {
        kopiert = m_dialoge.Kopieren(Text(kopie->Text));
    } catch (...) {
        setHinweis(unerreichbar);
        return QtFuture::makeReadyFuture();
    }
    // The description is copied into the continuation because kopie is gone by the time the
    // clipboard answers. Taking the future rather than the bool lets the try block catch what
    // result() throws.
    return danach(
        this, kopiert,
        [this, unerreichbar, beschreibung = Text(kopie->Beschreibung)](QFuture<bool> ergebnis) {
            bool ok = false;
            try {
                ok = ergebnis.result();
            } catch (...) {
                // A copy that failed reports the unreachable clipboard below.
            }
            setHinweis(ok ? beschreibung +
                                QStringLiteral(" kopiert. Mit „Einfügen“ in Kopf, Fuß, eine andere Vorlage "
                                               "oder den Designer der KAVIRON einsetzen.")
                          : unerreichbar);
        });
}

QFuture<void> Blockliste::Einfuegen() {
    if (!aktuellesDokument())
        return QtFuture::makeReadyFuture();
    // The paste goes where it was asked for, also when the area changes while the clipboard is read.
    const auto bereich = m_bereich;
    // The id is kept as a plain string, so the paste still refers to this node when rows or
    // selection change while the clipboard is read.
    const auto knoten = ausgewaehlterKnoten();
    const auto auswahlId = knoten ? knoten->NodeId : std::string();
    return danach(this, m_dialoge.ZwischenablageLesen(),
                  [this, bereich, auswahlId](QFuture<std::optional<QString>> gelesen) {
                      std::optional<QString> text;
                      try {
                          text = gelesen.result();
                      } catch (...) {
                          // A clipboard that cannot be read holds nothing to paste.
                      }
                      // The check at the start has already found this area, so at() finds it too.
                      auto& dokument = m_skripte.at(bereich)->dokument;
                      auto* bearbeitung = skript(bereich);
                      // A failed read is passed on as empty text, so the user still gets the
                      // message of the paste function.
                      const auto ergebnis = Velmora::PrintDesigner::Core::LayoutZwischenablage::Einfuegen(
                          dokument, auswahlId, text.value_or(QString()).toStdString());
                      setHinweis(Text(ergebnis.Meldung));
                      if (ergebnis.Erfolg) {
                          // The paste went into the document directly, so the script is normalised
                          // before the new node is looked up and listed.
                          bearbeitung->Normalisieren();
                          // Without a new id this is null, and the rebuild then keeps the present
                          // selection.
                          const auto neu =
                              ergebnis.NeueAuswahlId ? bearbeitung->Finde(*ergebnis.NeueAuswahlId) : nullptr;
                          if (bereich == m_bereich)
                              StrukturAufbauen(neu);
                          m_vorschauPlanen();
                      }
                  });
}

QString Blockliste::Symbol(const Knoten& block) {
    const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
    // A block without content counts as text and gets the font symbol, as do the types not named
    // here. Columns and rows inside a block are shown as a group.
    switch (inhalt ? inhalt->Type : Typ::Text) {
    case Typ::Column:
    case Typ::Row:
        return QStringLiteral("fa-layer-group");
    case Typ::Image:
        return QStringLiteral("fa-image");
    case Typ::Line:
        return QStringLiteral("fa-minus");
    default:
        return QStringLiteral("fa-font");
    }
}

} // namespace Ordavin::ViewModels
