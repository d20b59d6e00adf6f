/*
 * Binds one dialog object to four panels: reads and writes of a property go straight to the panel
 * that holds the value, and the panel's change signal comes back through this object under the
 * same name. Selection questions are answered by the block list, the selected node's values by the
 * block editor, and pages and render state by the preview. Load with laden() before relying on
 * practice data or pages; the constructor touches no database. Saving runs as a chain of futures
 * guarded by one flag, which also decides whether the dialog may close.
 */
#pragma once

#include "Befehl.h"
#include "Blockeditor.h"
#include "Blockliste.h"
#include "DialogViewModel.h"
#include "Layoutvorschau.h"
#include "Objektliste.h"
#include "Seiteneinrichtung.h"
#include "StrukturEintrag.h"
#include "Vorlagenbereich.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ordavin {
// A forward declaration is enough because the class appears here only inside a shared_ptr, which
// fixes its deleter when the pointer is created, not where it is held.
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
// Only a reference to it is held and passed, so the full definition is needed just where its
// methods are called.
class IDialoge;
}
namespace Ordavin::Kern::Datenbank {
// Used here as a shared_ptr target and as a reference in the Ablage signature; neither needs the
// complete type. Code that supplies its own Ablage and calls into the database must include the
// real header.
class Datenbank;
}

namespace Ordavin::ViewModels {

/// The print-layout designer: the page settings of one layout and its three scripts (header, footer,
/// background), each shown as a flat list of rows, columns and blocks. The view binds this object; the
/// work of each panel lies in its sub-model (page setup, block list, property editor, preview), which
/// this one forwards to member by member. Saving and closing are its own. Nothing reaches the database
/// before saving.
class DrucklayoutViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString untertitel READ untertitel NOTIFY untertitelChanged FINAL)
    Q_PROPERTY(int formatIndex READ formatIndex WRITE setFormatIndex NOTIFY formatIndexChanged FINAL)
    Q_PROPERTY(bool querformat READ querformat WRITE setQuerformat NOTIFY querformatChanged FINAL)
    Q_PROPERTY(bool hochformat READ hochformat WRITE setHochformat NOTIFY querformatChanged FINAL)
    /// Optional decimals read as a number, or null while empty.
    Q_PROPERTY(QVariant randOben READ randObenWert WRITE setRandObenWert NOTIFY randObenChanged FINAL)
    Q_PROPERTY(QVariant randUnten READ randUntenWert WRITE setRandUntenWert NOTIFY randUntenChanged FINAL)
    Q_PROPERTY(QVariant randLinks READ randLinksWert WRITE setRandLinksWert NOTIFY randLinksChanged FINAL)
    Q_PROPERTY(QVariant randRechts READ randRechtsWert WRITE setRandRechtsWert NOTIFY randRechtsChanged FINAL)
    Q_PROPERTY(QString schriftart READ schriftart WRITE setSchriftart NOTIFY schriftartChanged FINAL)
    Q_PROPERTY(QVariant grundschrift READ grundschriftWert WRITE setGrundschriftWert NOTIFY
                   grundschriftChanged FINAL)
    Q_PROPERTY(bool standard READ standard WRITE setStandard NOTIFY standardChanged FINAL)
    Q_PROPERTY(double blattbreite READ blattbreite NOTIFY blattbreiteChanged FINAL)
    Q_PROPERTY(QVariantList seiten READ seitenWert NOTIFY seitenChanged FINAL)
    Q_PROPERTY(bool laedtVorschau READ laedtVorschau NOTIFY laedtVorschauChanged FINAL)
    Q_PROPERTY(QString vorschaufehler READ vorschaufehlerText NOTIFY vorschaufehlerChanged FINAL)
    Q_PROPERTY(bool hatVorschaufehler READ hatVorschaufehler NOTIFY vorschaufehlerChanged FINAL)
    Q_PROPERTY(bool speichert READ speichert NOTIFY speichertChanged FINAL)

    Q_PROPERTY(int bereich READ bereichWert WRITE setBereichWert NOTIFY bereichChanged FINAL)
    Q_PROPERTY(bool istSeite READ istSeite WRITE setIstSeite NOTIFY bereichChanged FINAL)
    Q_PROPERTY(bool istKopf READ istKopf WRITE setIstKopf NOTIFY bereichChanged FINAL)
    Q_PROPERTY(bool istFuss READ istFuss WRITE setIstFuss NOTIFY bereichChanged FINAL)
    Q_PROPERTY(bool istHintergrund READ istHintergrund WRITE setIstHintergrund NOTIFY bereichChanged FINAL)
    Q_PROPERTY(bool istSkriptbereich READ istSkriptbereich NOTIFY bereichChanged FINAL)
    Q_PROPERTY(QString bereichshinweis READ bereichshinweis NOTIFY bereichChanged FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Objektliste* struktur READ strukturListe CONSTANT FINAL)
    Q_PROPERTY(bool strukturLeer READ strukturLeer NOTIFY strukturLeerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::StrukturEintrag* auswahl READ auswahl WRITE setAuswahl NOTIFY
                   auswahlChanged FINAL)
    Q_PROPERTY(bool hatAuswahl READ hatAuswahl NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool keineAuswahl READ keineAuswahl NOTIFY keineAuswahlChanged FINAL)
    Q_PROPERTY(bool istZeile READ istZeile NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool istSpalte READ istSpalte NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool istBlock READ istBlock NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool istText READ istText NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool istBild READ istBild NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool istLinie READ istLinie NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(bool kannSpalte READ kannSpalte NOTIFY auswahlChanged FINAL)
    Q_PROPERTY(QString auswahltitel READ auswahltitel NOTIFY auswahlChanged FINAL)

    Q_PROPERTY(
        int spaltenartIndex READ spaltenartIndex WRITE setSpaltenartIndex NOTIFY spaltenartIndexChanged FINAL)
    Q_PROPERTY(bool istFesteSpalte READ istFesteSpalte NOTIFY spaltenartIndexChanged FINAL)
    Q_PROPERTY(QVariant spaltenbreite READ spaltenbreiteWert WRITE setSpaltenbreiteWert NOTIFY
                   spaltenbreiteChanged FINAL)
    /// Optional texts read as empty text while absent.
    Q_PROPERTY(QString blockText READ blockTextWert WRITE setBlockTextWert NOTIFY blockTextChanged FINAL)
    Q_PROPERTY(QVariant schriftgroesse READ schriftgroesseWert WRITE setSchriftgroesseWert NOTIFY
                   schriftgroesseChanged FINAL)
    Q_PROPERTY(bool fett READ fett WRITE setFett NOTIFY fettChanged FINAL)
    Q_PROPERTY(bool kursiv READ kursiv WRITE setKursiv NOTIFY kursivChanged FINAL)
    Q_PROPERTY(QString farbe READ farbeWert WRITE setFarbeWert NOTIFY farbeChanged FINAL)
    Q_PROPERTY(int ausrichtungIndex READ ausrichtungIndex WRITE setAusrichtungIndex NOTIFY
                   ausrichtungIndexChanged FINAL)
    Q_PROPERTY(bool links READ links WRITE setLinks NOTIFY ausrichtungIndexChanged FINAL)
    Q_PROPERTY(bool mitte READ mitte WRITE setMitte NOTIFY ausrichtungIndexChanged FINAL)
    Q_PROPERTY(bool rechts READ rechts WRITE setRechts NOTIFY ausrichtungIndexChanged FINAL)
    Q_PROPERTY(
        QVariant abstandOben READ abstandObenWert WRITE setAbstandObenWert NOTIFY abstandObenChanged FINAL)
    Q_PROPERTY(QVariant abstandUnten READ abstandUntenWert WRITE setAbstandUntenWert NOTIFY
                   abstandUntenChanged FINAL)
    Q_PROPERTY(
        bool leerAusblenden READ leerAusblenden WRITE setLeerAusblenden NOTIFY leerAusblendenChanged FINAL)
    Q_PROPERTY(int seitenregelIndex READ seitenregelIndex WRITE setSeitenregelIndex NOTIFY
                   seitenregelIndexChanged FINAL)
    Q_PROPERTY(QString bedingung READ bedingungWert WRITE setBedingungWert NOTIFY bedingungChanged FINAL)
    Q_PROPERTY(bool istPraxislogo READ istPraxislogo WRITE setIstPraxislogo NOTIFY istPraxislogoChanged FINAL)
    Q_PROPERTY(
        bool istEigenesBild READ istEigenesBild WRITE setIstEigenesBild NOTIFY istPraxislogoChanged FINAL)
    /// The uploaded picture as a QImage, or null.
    Q_PROPERTY(QVariant eigenesBild READ eigenesBildWert NOTIFY eigenesBildChanged FINAL)
    Q_PROPERTY(bool hatEigenesBild READ hatEigenesBild NOTIFY eigenesBildChanged FINAL)
    Q_PROPERTY(QVariant bildhoehe READ bildhoeheWert WRITE setBildhoeheWert NOTIFY bildhoeheChanged FINAL)
    Q_PROPERTY(QVariant linienstaerke READ linienstaerkeWert WRITE setLinienstaerkeWert NOTIFY
                   linienstaerkeChanged FINAL)
    Q_PROPERTY(QString hinweis READ hinweisText NOTIFY hinweisChanged FINAL)
    Q_PROPERTY(bool hatHinweis READ hatHinweis NOTIFY hinweisChanged FINAL)

    Q_PROPERTY(QStringList formate READ formate CONSTANT FINAL)
    Q_PROPERTY(QStringList schriftvorschlaege READ schriftvorschlaege CONSTANT FINAL)
    Q_PROPERTY(QStringList seitenregeln READ seitenregeln CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* farben READ farbenListe CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* platzhalterListe READ platzhalterListeObjekt CONSTANT FINAL)

    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* zeileHinzufuegenCommand READ zeileHinzufuegenCommand CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* spalteHinzufuegenCommand READ spalteHinzufuegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* textHinzufuegenCommand READ textHinzufuegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* bildHinzufuegenCommand READ bildHinzufuegenCommand CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* linieHinzufuegenCommand READ linieHinzufuegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* nachObenCommand READ nachObenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* nachUntenCommand READ nachUntenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* loeschenCommand READ loeschenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* bereichLeerenCommand READ bereichLeerenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* farbeWaehlenCommand READ farbeWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* bildHochladenCommand READ bildHochladenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* kopierenCommand READ kopierenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* einfuegenCommand READ einfuegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

    Q_PROPERTY(
        Ordavin::ViewModels::Seiteneinrichtung* seiteneinrichtung READ seiteneinrichtung CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Blockliste* blockliste READ blockliste CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Blockeditor* blockeditor READ blockeditor CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Layoutvorschau* layoutvorschau READ layoutvorschau CONSTANT FINAL)

public:
    using Dezimal = Velmora::Core::Dezimal;
    using Knoten = Velmora::PrintDesigner::Core::LayoutScriptBearbeitung::Node;
    using Typ = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
    /// Renders every page of the sample prescription as PNG bytes; runs on the thread pool. Tests wrap
    /// it to count, hold or fail renders.
    using Darstellung = Layoutvorschau::Darstellung;
    /// Stores one layout and returns the stored record; runs on the thread pool. Tests wrap it to hold
    /// a save or to fail one chosen write.
    using Ablage = std::function<Kern::Modell::Drucklayout(const Kern::Datenbank::Datenbank&,
                                                           const Kern::Modell::Drucklayout&)>;
    /// Today's local date for the sample prescription.
    using Uhr = Layoutvorschau::Uhr;

    // Taken over from the preview so that the resolution has one definition. At 84 dpi a sheet 210
    // mm wide becomes 210 / 25.4 * 84, about 694 pixels.
    static constexpr double VorschauDpi = Layoutvorschau::VorschauDpi;
    // An alias as well; change the value in Layoutvorschau, so that the preview and whoever reads
    // it from here stay in agreement.
    static constexpr std::size_t VorschauSeiten = Layoutvorschau::VorschauSeiten;

    /// `layout` none designs a new proposal. Reads nothing from the database.
    DrucklayoutViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                         std::optional<Kern::Modell::Drucklayout> layout, QObject* parent = nullptr);
    ~DrucklayoutViewModel() override;

    // The four panels are published as CONSTANT properties, so QML may read each pointer once and
    // gets no notice of a replacement. The pointers must therefore stay the same for the life of
    // this object. Working on a panel directly and using the forwarding members below change the
    // same state.
    Seiteneinrichtung* seiteneinrichtung() const { return m_seite; }
    Blockliste* blockliste() const { return m_liste; }
    Blockeditor* blockeditor() const { return m_editor; }
    Layoutvorschau* layoutvorschau() const { return m_vorschau; }

    QString titel() const override;
    // Width and height are fixed numbers here and do not follow the sheet format or the
    // orientation.
    double breite() const override { return 1380; }
    std::optional<double> hoehe() const override { return 900; }
    /// Loads the practice data and the sample practitioner, builds the first structure list and renders
    /// the first preview directly.
    QFuture<void> laden() override;
    // The answer is no from the moment m_speichert is set until it is cleared, so a save under way
    // is not cut off by closing the dialog. A path that ends a save without clearing the flag
    // would leave the dialog impossible to close.
    bool darfSchliessen() const override { return !m_speichert; }
    /// With unsaved changes the frame's close asks as "Abbrechen" does.
    bool schliessenAbfangen() override;

    // The record that Aktuell() copies before it applies the editors' values, so fields without an
    // editor keep what they held at opening. Compare with m_unveraendert, which serves the
    // question about unsaved changes.
    const Kern::Modell::Drucklayout& ausgangslayout() const { return m_ausgangslayout; }
    // True when the constructor was given no layout, that is, when a new proposal is being
    // designed.
    bool istNeu() const { return m_istNeu; }
    /// The editor of the area's script; none for the page settings.
    Velmora::PrintDesigner::Core::LayoutScriptBearbeitung* skript(Vorlagenbereich bereich) const {
        // The block list holds the scripts. The result is a plain pointer and is null for
        // Vorlagenbereich::Seite, so test it before use when the area comes from bereich().
        return m_liste->skript(bereich);
    }

    // ---- page settings ----
    const QString& name() const { return m_seite->name(); }
    // No signal is emitted here, and the same holds for the other forwarding setters. The panel
    // raises its own notice and meldungenWeiterleiten() passes it on, so a change made directly at
    // the panel reaches bindings on this object too. An extra emit here would announce the change
    // twice.
    void setName(const QString& wert) { m_seite->setName(wert); }
    QString untertitel() const { return m_seite->untertitel(); }
    int formatIndex() const { return m_seite->formatIndex(); }
    void setFormatIndex(int wert) { m_seite->setFormatIndex(wert); }
    bool querformat() const { return m_seite->querformat(); }
    void setQuerformat(bool wert) { m_seite->setQuerformat(wert); }
    // Shares querformatChanged with querformat, so a binding on either one is read again when the
    // orientation changes.
    bool hochformat() const { return m_seite->hochformat(); }
    void setHochformat(bool wert) { m_seite->setHochformat(wert); }
    // An empty optional stands for an empty input field and is not the same as a margin of zero.
    // The reference points into the panel, so copy the value if it has to survive the next change.
    // QML uses randObenWert() instead, where none becomes a null QVariant.
    const std::optional<Dezimal>& randOben() const { return m_seite->randOben(); }
    void setRandOben(const std::optional<Dezimal>& wert) { m_seite->setRandOben(wert); }
    const std::optional<Dezimal>& randUnten() const { return m_seite->randUnten(); }
    void setRandUnten(const std::optional<Dezimal>& wert) { m_seite->setRandUnten(wert); }
    const std::optional<Dezimal>& randLinks() const { return m_seite->randLinks(); }
    void setRandLinks(const std::optional<Dezimal>& wert) { m_seite->setRandLinks(wert); }
    const std::optional<Dezimal>& randRechts() const { return m_seite->randRechts(); }
    void setRandRechts(const std::optional<Dezimal>& wert) { m_seite->setRandRechts(wert); }
    const QString& schriftart() const { return m_seite->schriftart(); }
    void setSchriftart(const QString& wert) { m_seite->setSchriftart(wert); }
    const std::optional<Dezimal>& grundschrift() const { return m_seite->grundschrift(); }
    void setGrundschrift(const std::optional<Dezimal>& wert) { m_seite->setGrundschrift(wert); }
    // This flag concerns more than this layout: after a save the other layouts lose theirs in
    // andereStandardsLoesen().
    bool standard() const { return m_seite->standard(); }
    void setStandard(bool wert) { m_seite->setStandard(wert); }

    // ---- the layout and its preview ----
    /// The layout as the editors stand, built on a copy of the one the designer was opened with.
    Kern::Modell::Drucklayout Aktuell() const;
    /// The fixed prescription every preview shows, of that practitioner and dated `heute`.
    static Kern::Modell::Rezept Beispielrezept(const Kern::Modell::Behandler& behandler,
                                               std::chrono::year_month_day heute) {
        // The date is a parameter and not read from a clock here, so the same practitioner and
        // date can be used to compare two renders. The running preview takes its date from the
        // Uhr.
        return Layoutvorschau::Beispielrezept(behandler, heute);
    }
    /// The practitioner of the preview while the practice has none.
    static Kern::Modell::Behandler Musterbehandler(const Kern::Modell::Praxisdaten& praxis) {
        return Layoutvorschau::Musterbehandler(praxis);
    }
    /// Every page of the document as PNG at 84 dpi.
    static std::vector<QByteArray> Seitenbilder(const Kern::Modell::Rezept& rezept,
                                                const Kern::Modell::Behandler& behandler,
                                                const Kern::Druck::Druckvorlage& vorlage) {
        // Being static, it reads no member of this object and depends on its three arguments
        // alone, which suits work done on the thread pool while the editors keep changing. It
        // yields encoded PNG bytes, whereas seiten() holds QImage objects, so a decoding step lies
        // between the two.
        return Layoutvorschau::Seitenbilder(rezept, behandler, vorlage);
    }
    // Set this before laden(), because that call already renders the first preview. The function
    // runs on a pool thread, so whatever it captures must tolerate use from there.
    void DarstellungSetzen(Darstellung darstellung) { m_vorschau->DarstellungSetzen(std::move(darstellung)); }
    // Kept in this class and not in a panel because saving is done here. It has to be in place
    // before Speichern() and must not be empty, since calling an empty std::function throws
    // std::bad_function_call. What it captures is used on a pool thread.
    void AblageSetzen(Ablage ablage) { m_ablage = std::move(ablage); }
    // Set it before laden() as well; otherwise the first preview has already been dated by the
    // previous clock.
    void UhrSetzen(Uhr uhr) { m_vorschau->UhrSetzen(std::move(uhr)); }
    /// How long a preview request waits for quiet; 250 ms unless a test sets it.
    void VerzoegerungSetzen(std::chrono::milliseconds verzoegerung) {
        // With 250 ms, requests at 0, 100 and 200 ms lead to one render at about 450 ms, because
        // each newer request supersedes the one still waiting. Vorschau() does not wait at all.
        m_vorschau->VerzoegerungSetzen(verzoegerung);
    }

    /// 620 for a landscape sheet, 440 for a portrait one.
    double blattbreite() const { return m_seite->querformat() ? 620 : 440; }
    /// The number of the newest preview request or run.
    std::int64_t vorschauanfragen() const { return m_vorschau->vorschauanfragen(); }
    /// Renders once the input has paused; a newer request or run supersedes this one.
    void VorschauPlanen() { m_vorschau->VorschauPlanen(); }
    /// Renders now, superseding every request still waiting or rendering.
    QFuture<void> Vorschau() { return m_vorschau->Vorschau(); }
    // The decoded pages for C++ callers; seitenWert() gives QML the same property as a
    // QVariantList. The reference shows whatever the latest finished render put there, so copy it
    // before waiting for another run.
    const std::vector<QImage>& seiten() const { return m_vorschau->seiten(); }
    QVariantList seitenWert() const { return m_vorschau->seitenWert(); }
    bool laedtVorschau() const { return m_vorschau->laedtVorschau(); }
    // None means that no preview error is to be shown. The QML side reads vorschaufehlerText() and
    // hatVorschaufehler(), which share one signal so that text and visibility are refreshed
    // together.
    const std::optional<QString>& vorschaufehler() const { return m_vorschau->vorschaufehler(); }
    QString vorschaufehlerText() const { return m_vorschau->vorschaufehlerText(); }
    bool hatVorschaufehler() const { return m_vorschau->hatVorschaufehler(); }
    // Filled by laden(), because the constructor reads nothing from the database. Before that the
    // record holds no practice data.
    const Kern::Modell::Praxisdaten& praxis() const { return m_vorschau->praxis(); }
    // May be none, so test it before dereferencing. It is a stored value of the preview, unlike
    // the static Musterbehandler(praxis), which builds a substitute practitioner from the practice
    // data.
    const std::optional<Kern::Modell::Behandler>& musterbehandler() const {
        return m_vorschau->musterbehandler();
    }

    // ---- clipboard, saving, closing ----
    QFuture<void> Kopieren() { return m_liste->Kopieren(); }
    // Pasting ends with the returned future, not with the call, so read the structure only once it
    // has finished.
    QFuture<void> Einfuegen() { return m_liste->Einfuegen(); }
    // Works in two stages. First m_ablage writes the layout on the thread pool and returns the
    // stored record; then andereStandardsLoesen() receives that record, handles the other layouts
    // and closes the dialog. Failures have their own exit in speichernGescheitert(). The two
    // stages are separate writes, so the layout can already be stored when the second one fails.
    QFuture<void> Speichern();
    bool speichert() const { return m_speichert; }

    // ---- area and structure list ----
    Vorlagenbereich bereich() const { return m_liste->bereich(); }
    // Takes the enum; the int that QML writes goes through setBereichWert(). The different names
    // keep &DrucklayoutViewModel::setBereich a pointer to one single function, which the option
    // setters below pass on.
    void setBereich(Vorlagenbereich wert) { m_liste->setBereich(wert); }
    // This and the next three area flags are computed from the single value bereich(), so two of
    // them can never be true at once, and bereichChanged serves them all.
    bool istSeite() const { return bereich() == Vorlagenbereich::Seite; }
    // Hands the switch state, the area it stands for and the setter to optionWaehlen(), the helper
    // that the alignment switches use too. The write goes through this class's own setBereich(),
    // so a switch and a direct area change take the same path.
    void setIstSeite(bool an) {
        optionWaehlen(an, Vorlagenbereich::Seite, &DrucklayoutViewModel::setBereich);
    }
    bool istKopf() const { return bereich() == Vorlagenbereich::Kopf; }
    void setIstKopf(bool an) { optionWaehlen(an, Vorlagenbereich::Kopf, &DrucklayoutViewModel::setBereich); }
    bool istFuss() const { return bereich() == Vorlagenbereich::Fuss; }
    void setIstFuss(bool an) { optionWaehlen(an, Vorlagenbereich::Fuss, &DrucklayoutViewModel::setBereich); }
    bool istHintergrund() const { return bereich() == Vorlagenbereich::Hintergrund; }
    void setIstHintergrund(bool an) {
        optionWaehlen(an, Vorlagenbereich::Hintergrund, &DrucklayoutViewModel::setBereich);
    }
    // The exact opposite of istSeite(): true for header, footer and background, the areas for
    // which skript() has an editor.
    bool istSkriptbereich() const { return bereich() != Vorlagenbereich::Seite; }
    QString bereichshinweis() const { return m_liste->bereichshinweis(); }

    // Typed access for C++; QML receives the list as an Objektliste through strukturListe().
    // Entries are replaced on a rebuild, so look a line up again instead of keeping its pointer.
    Liste<StrukturEintrag>& struktur() { return m_liste->struktur(); }
    bool strukturLeer() const { return m_liste->strukturLeer(); }
    /// Rebuilds the list of the current area and selects the line of `knoten`, or with none the line of
    /// the node selected before. Every line is a new object.
    void StrukturAufbauen(const Knoten& knoten = nullptr) { m_liste->StrukturAufbauen(knoten); }
    /// After an editor's edit: the selected line is replaced by one that shows the edited node, and a
    /// preview is planned.
    void Geaendert() { m_liste->Geaendert(); }

    // Null when nothing is selected. Do not keep the pointer across StrukturAufbauen() or
    // Geaendert(): the first makes every line anew and the second replaces the selected one, so an
    // old pointer no longer belongs to the list.
    StrukturEintrag* auswahl() const { return m_liste->auswahl(); }
    // Pass a line of the list as it stands now, not one fetched before a rebuild.
    void setAuswahl(StrukturEintrag* zeile) { m_liste->setAuswahl(zeile); }
    // The node of the selected block, or null when the selection is not a block; istBlock() rests
    // on exactly that null.
    Knoten Block() const { return m_liste->Block(); }
    bool hatAuswahl() const { return auswahl() != nullptr; }
    // Not the plain opposite of hatAuswahl(). In the page settings area with nothing selected both
    // are false, since there is nothing to select there; in the header area with nothing selected
    // hatAuswahl() is false and this is true. It depends on the selection and on the area, hence
    // its own signal.
    bool keineAuswahl() const { return !auswahl() && bereich() != Vorlagenbereich::Seite; }
    bool istZeile() const { return m_liste->istZeile(); }
    bool istSpalte() const { return m_liste->istSpalte(); }
    bool istBlock() const { return Block() != nullptr; }
    // Asks for the content type of the selected block. The three content flags name different
    // types and, like the row and column flags, are refreshed by auswahlChanged alone, so a change
    // of content kind must come with that signal.
    bool istText() const { return m_liste->inhaltIst(Typ::Text); }
    bool istBild() const { return m_liste->inhaltIst(Typ::Image); }
    bool istLinie() const { return m_liste->inhaltIst(Typ::Line); }
    bool kannSpalte() const { return m_liste->kannSpalte(); }
    // With no selection there is no line to ask, so the title is empty text; without the test this
    // would dereference null.
    QString auswahltitel() const { return auswahl() ? auswahl()->titel() : QString(); }

    // ---- editors of the selection ----
    int spaltenartIndex() const { return m_editor->spaltenartIndex(); }
    void setSpaltenartIndex(int wert) { m_editor->setSpaltenartIndex(wert); }
    // Index 1 of the column kind is the fixed-width column. A choice list bound to spaltenartIndex
    // must keep that entry in second place, or the width field would follow the wrong kind.
    bool istFesteSpalte() const { return spaltenartIndex() == 1; }
    // None means that no width is given, which is not a width of zero; the QVariant pair further
    // down carries the same value to QML.
    const std::optional<Dezimal>& spaltenbreite() const { return m_editor->spaltenbreite(); }
    void setSpaltenbreite(const std::optional<Dezimal>& wert) { m_editor->setSpaltenbreite(wert); }
    // Keeps a missing text apart from an empty one. blockTextWert() returns empty text in both
    // cases, so code that has to tell them apart must use this method.
    const std::optional<QString>& blockText() const { return m_editor->blockText(); }
    void setBlockText(const std::optional<QString>& wert) { m_editor->setBlockText(wert); }
    const std::optional<Dezimal>& schriftgroesse() const { return m_editor->schriftgroesse(); }
    void setSchriftgroesse(const std::optional<Dezimal>& wert) { m_editor->setSchriftgroesse(wert); }
    bool fett() const { return m_editor->fett(); }
    void setFett(bool wert) { m_editor->setFett(wert); }
    bool kursiv() const { return m_editor->kursiv(); }
    void setKursiv(bool wert) { m_editor->setKursiv(wert); }
    // None means that the block has no colour entry; farbeWert() shows it to QML as empty text.
    const std::optional<QString>& farbe() const { return m_editor->farbe(); }
    void setFarbe(const std::optional<QString>& wert) { m_editor->setFarbe(wert); }
    int ausrichtungIndex() const { return m_editor->ausrichtungIndex(); }
    void setAusrichtungIndex(int wert) { m_editor->setAusrichtungIndex(wert); }
    // Left, centre and right are the index values 0, 1 and 2. With index 1, mitte() is true and
    // the other two are false; with an index outside 0 to 2 none of the three is true.
    bool links() const { return ausrichtungIndex() == 0; }
    void setLinks(bool an) { optionWaehlen(an, 0, &DrucklayoutViewModel::setAusrichtungIndex); }
    bool mitte() const { return ausrichtungIndex() == 1; }
    void setMitte(bool an) { optionWaehlen(an, 1, &DrucklayoutViewModel::setAusrichtungIndex); }
    bool rechts() const { return ausrichtungIndex() == 2; }
    // Like the other two alignment setters it writes the index and keeps no flag of its own, so
    // the three switches cannot drift apart from ausrichtungIndex.
    void setRechts(bool an) { optionWaehlen(an, 2, &DrucklayoutViewModel::setAusrichtungIndex); }
    const std::optional<Dezimal>& abstandOben() const { return m_editor->abstandOben(); }
    void setAbstandOben(const std::optional<Dezimal>& wert) { m_editor->setAbstandOben(wert); }
    const std::optional<Dezimal>& abstandUnten() const { return m_editor->abstandUnten(); }
    void setAbstandUnten(const std::optional<Dezimal>& wert) { m_editor->setAbstandUnten(wert); }
    bool leerAusblenden() const { return m_editor->leerAusblenden(); }
    void setLeerAusblenden(bool wert) { m_editor->setLeerAusblenden(wert); }
    int seitenregelIndex() const { return m_editor->seitenregelIndex(); }
    void setSeitenregelIndex(int wert) { m_editor->setSeitenregelIndex(wert); }
    const std::optional<QString>& bedingung() const { return m_editor->bedingung(); }
    void setBedingung(const std::optional<QString>& wert) { m_editor->setBedingung(wert); }
    bool istPraxislogo() const { return m_editor->istPraxislogo(); }
    void setIstPraxislogo(bool wert) { m_editor->setIstPraxislogo(wert); }
    // Derived from istPraxislogo(), so the picture source is always one of the two, never both or
    // neither.
    bool istEigenesBild() const { return !istPraxislogo(); }
    // Writes the negated value: true sets istPraxislogo to false, and false sets it to true. The
    // signal is therefore istPraxislogoChanged for both properties.
    void setIstEigenesBild(bool wert) { setIstPraxislogo(!wert); }
    // Has no setter in this class; a picture comes in through BildHochladen(). None means that
    // there is no picture to show.
    const std::optional<QImage>& eigenesBild() const { return m_editor->eigenesBild(); }
    bool hatEigenesBild() const { return m_editor->hatEigenesBild(); }
    const std::optional<Dezimal>& bildhoehe() const { return m_editor->bildhoehe(); }
    void setBildhoehe(const std::optional<Dezimal>& wert) { m_editor->setBildhoehe(wert); }
    const std::optional<Dezimal>& linienstaerke() const { return m_editor->linienstaerke(); }
    void setLinienstaerke(const std::optional<Dezimal>& wert) { m_editor->setLinienstaerke(wert); }
    // Comes from the block list although it stands among the editor's members, so look there for
    // what sets and clears it.
    const std::optional<QString>& hinweis() const { return m_liste->hinweis(); }
    bool hatHinweis() const { return m_liste->hatHinweis(); }

    // ---- choice tables ----
    QStringList formate() const { return m_seite->formate(); }
    // Declared CONSTANT like the other choice tables, so QML does not read it again; its content
    // must not change while the dialog is open.
    QStringList schriftvorschlaege() const { return m_seite->schriftvorschlaege(); }
    QStringList seitenregeln() const { return m_editor->seitenregeln(); }
    Liste<FarbvorschlagZeile>& farben() { return m_editor->farben(); }
    Liste<PlatzhalterZeile>& platzhalterListe() { return m_editor->platzhalterListe(); }

    // ---- commands ----
    Befehl* zeileHinzufuegenCommand() const { return m_zeileHinzufuegenCommand; }
    Befehl* spalteHinzufuegenCommand() const { return m_spalteHinzufuegenCommand; }
    Befehl* textHinzufuegenCommand() const { return m_textHinzufuegenCommand; }
    Befehl* bildHinzufuegenCommand() const { return m_bildHinzufuegenCommand; }
    Befehl* linieHinzufuegenCommand() const { return m_linieHinzufuegenCommand; }
    Befehl* nachObenCommand() const { return m_nachObenCommand; }
    Befehl* nachUntenCommand() const { return m_nachUntenCommand; }
    Befehl* loeschenCommand() const { return m_loeschenCommand; }
    Befehl* bereichLeerenCommand() const { return m_bereichLeerenCommand; }
    // This command and the two after it belong to the block editor; the others in this group are
    // members of this class.
    Befehl* platzhalterAnhaengenCommand() const { return m_editor->platzhalterAnhaengenCommand(); }
    Befehl* farbeWaehlenCommand() const { return m_editor->farbeWaehlenCommand(); }
    Befehl* bildHochladenCommand() const { return m_editor->bildHochladenCommand(); }
    Befehl* kopierenCommand() const { return m_kopierenCommand; }
    Befehl* einfuegenCommand() const { return m_einfuegenCommand; }
    Befehl* speichernCommand() const { return m_speichernCommand; }
    Befehl* abbrechenCommand() const { return m_abbrechenCommand; }
    /// True when the layout differs from the one the designer opened with.
    bool Ungespeichert() const;
    /// Closes the dialog without saving; with unsaved changes only after the user agreed to drop them.
    QFuture<void> Abbrechen();

    void ZeileHinzufuegen() { m_liste->ZeileHinzufuegen(); }
    // The plain methods from here on forward directly to the panels and check nothing themselves;
    // whether a column can be added at the moment is answered by kannSpalte().
    void SpalteHinzufuegen() { m_liste->SpalteHinzufuegen(); }
    // One method serves all content kinds. Typ::Text, Typ::Image and Typ::Line are the kinds that
    // istText(), istBild() and istLinie() recognise afterwards.
    void InhaltHinzufuegen(Typ art) { m_liste->InhaltHinzufuegen(art); }
    void Verschieben(int schritt) { m_liste->Verschieben(schritt); }
    void Loeschen() { m_liste->Loeschen(); }
    // Returns a future where Loeschen() returns nothing, so the area may still hold its content
    // when the call comes back.
    QFuture<void> BereichLeeren() { return m_liste->BereichLeeren(); }
    void PlatzhalterAnhaengen(const Platzhalter* platzhalter) { m_editor->PlatzhalterAnhaengen(platzhalter); }
    void FarbeWaehlen(const Farbvorschlag* vorschlag) { m_editor->FarbeWaehlen(vorschlag); }
    QFuture<void> BildHochladen() { return m_editor->BildHochladen(); }

    /// The icon of a block by its content.
    static QString Symbol(const Knoten& block) { return Blockliste::Symbol(block); }
    /// The number of the block's setting of that type; none when it is missing or has no number.
    static std::optional<Dezimal> Zahl(const Knoten& block, Typ typ) { return Blockeditor::Zahl(block, typ); }
    /// PNG or JPEG bytes as a picture; none when they do not decode.
    static std::optional<QImage> BitmapAus(const std::vector<std::uint8_t>& bytes) {
        return Blockeditor::BitmapAus(bytes);
    }

    // ---- the QML face of optional values ----
    QVariant randObenWert() const { return m_seite->randObenWert(); }
    // The conversion from QVariant to an optional decimal is done in the panel. C++ callers should
    // use setRandOben(), which takes the typed value and needs no conversion.
    void setRandObenWert(const QVariant& wert) { m_seite->setRandObenWert(wert); }
    QVariant randUntenWert() const { return m_seite->randUntenWert(); }
    void setRandUntenWert(const QVariant& wert) { m_seite->setRandUntenWert(wert); }
    QVariant randLinksWert() const { return m_seite->randLinksWert(); }
    void setRandLinksWert(const QVariant& wert) { m_seite->setRandLinksWert(wert); }
    QVariant randRechtsWert() const { return m_seite->randRechtsWert(); }
    void setRandRechtsWert(const QVariant& wert) { m_seite->setRandRechtsWert(wert); }
    QVariant grundschriftWert() const { return m_seite->grundschriftWert(); }
    void setGrundschriftWert(const QVariant& wert) { m_seite->setGrundschriftWert(wert); }
    int bereichWert() const { return m_liste->bereichWert(); }
    // The int twin of setBereich() for the QML property; both end in the block list, so the area
    // is stored once.
    void setBereichWert(int wert) { m_liste->setBereichWert(wert); }
    Objektliste* strukturListe() { return m_liste->strukturListe(); }
    QVariant spaltenbreiteWert() const { return m_editor->spaltenbreiteWert(); }
    void setSpaltenbreiteWert(const QVariant& wert) { m_editor->setSpaltenbreiteWert(wert); }
    QString blockTextWert() const { return m_editor->blockTextWert(); }
    void setBlockTextWert(const QString& wert) { m_editor->setBlockTextWert(wert); }
    QVariant schriftgroesseWert() const { return m_editor->schriftgroesseWert(); }
    void setSchriftgroesseWert(const QVariant& wert) { m_editor->setSchriftgroesseWert(wert); }
    QString farbeWert() const { return m_editor->farbeWert(); }
    void setFarbeWert(const QString& wert) { m_editor->setFarbeWert(wert); }
    QVariant abstandObenWert() const { return m_editor->abstandObenWert(); }
    void setAbstandObenWert(const QVariant& wert) { m_editor->setAbstandObenWert(wert); }
    QVariant abstandUntenWert() const { return m_editor->abstandUntenWert(); }
    void setAbstandUntenWert(const QVariant& wert) { m_editor->setAbstandUntenWert(wert); }
    QString bedingungWert() const { return m_editor->bedingungWert(); }
    void setBedingungWert(const QString& wert) { m_editor->setBedingungWert(wert); }
    QVariant eigenesBildWert() const { return m_editor->eigenesBildWert(); }
    QVariant bildhoeheWert() const { return m_editor->bildhoeheWert(); }
    void setBildhoeheWert(const QVariant& wert) { m_editor->setBildhoeheWert(wert); }
    QVariant linienstaerkeWert() const { return m_editor->linienstaerkeWert(); }
    void setLinienstaerkeWert(const QVariant& wert) { m_editor->setLinienstaerkeWert(wert); }
    QString hinweisText() const { return m_liste->hinweisText(); }
    // Hands QML the very list that farben() returns, seen through its base type Objektliste. The
    // pointer leads into the editor and stays the editor's property.
    Objektliste* farbenListe() { return &m_editor->farben(); }
    Objektliste* platzhalterListeObjekt() { return &m_editor->platzhalterListe(); }

signals:
    void nameChanged();
    void untertitelChanged();
    void formatIndexChanged();
    // Also the notice for hochformat. blattbreite depends on the same value but has a separate
    // signal, blattbreiteChanged.
    void querformatChanged();
    void randObenChanged();
    void randUntenChanged();
    void randLinksChanged();
    void randRechtsChanged();
    void schriftartChanged();
    void grundschriftChanged();
    void standardChanged();
    // The width is computed from querformat, so this has to be raised whenever the orientation
    // changes. Otherwise a switch to landscape would leave the sheet at 440 instead of 620.
    void blattbreiteChanged();
    // Refreshes the area number, the four area flags, istSkriptbereich and the hint text of the
    // area in one go.
    void bereichChanged();
    void strukturLeerChanged();
    // Ten properties hang on this signal, from auswahl itself to kannSpalte and auswahltitel. It
    // must also be raised when the selected line is replaced by a new object for the same node, or
    // bindings would hold the old line.
    void auswahlChanged();
    // Needed on a change of area as well as of selection, because keineAuswahl() reads both.
    void keineAuswahlChanged();
    void spaltenartIndexChanged();
    void spaltenbreiteChanged();
    void blockTextChanged();
    void schriftgroesseChanged();
    void fettChanged();
    void kursivChanged();
    void farbeChanged();
    // Serves the index and the three switches for left, centre and right.
    void ausrichtungIndexChanged();
    void abstandObenChanged();
    void abstandUntenChanged();
    void leerAusblendenChanged();
    void seitenregelIndexChanged();
    void bedingungChanged();
    void istPraxislogoChanged();
    void eigenesBildChanged();
    void bildhoeheChanged();
    void linienstaerkeChanged();
    void hinweisChanged();
    void seitenChanged();
    void laedtVorschauChanged();
    void vorschaufehlerChanged();
    // Concerns this class's own flag and not a panel's, so it is not among the relayed notices.
    void speichertChanged();

private:
    /// Every change notice of the panels is this object's notice of the same name.
    void meldungenWeiterleiten();
    // Change m_speichert through here and not directly: the flag backs a bound property, and the
    // view learns of a change only through speichertChanged.
    void setSpeichert(bool wert);
    /// The practice database, none without access or when it cannot be opened.
    std::shared_ptr<Kern::Datenbank::Datenbank> datenbankOderKeine() const;
    /// After the layout itself is stored: the other layouts lose their default flag, then the dialog
    /// closes. The future ends in every case, a failure shown.
    QFuture<void> andereStandardsLoesen(std::shared_ptr<Kern::Datenbank::Datenbank> db,
                                        Kern::Modell::Drucklayout gespeichert);
    // Takes an exception_ptr because the error can arise on a pool thread and has to be carried
    // over. The exception must be rethrown to read its type or text.
    void speichernGescheitert(std::exception_ptr fehler);

    // Shared ownership keeps the environment alive as long as the designer exists, even if the
    // caller has let go of it.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    // Not owned: whoever creates the designer must keep the dialog service alive longer than this
    // object. The reference cannot be pointed elsewhere later.
    Dialoge::IDialoge& m_dialoge;
    // Declared before the panels and therefore initialised before them, so they can be built from
    // it.
    Kern::Modell::Drucklayout m_ausgangslayout;
    bool m_istNeu = true;
    // Empty until a function is assigned, and called only when saving.
    Ablage m_ablage;
    bool m_speichert = false;

    // These pointers have no initialiser, and the forwarding members dereference them without a
    // test, so all four must be set before anything else in this object is used. Members are
    // initialised in the order of declaration, whatever order a constructor lists them in: the
    // preview comes first, then page setup, block list and editor. Moving a line changes that
    // order.
    Layoutvorschau* m_vorschau;
    Seiteneinrichtung* m_seite;
    Blockliste* m_liste;
    Blockeditor* m_editor;

    // The commands are exposed as CONSTANT properties, so each must be created during construction
    // and never exchanged. They have no initialiser either; a getter called before the assignment
    // would return an indeterminate pointer.
    Befehl* m_zeileHinzufuegenCommand;
    Befehl* m_spalteHinzufuegenCommand;
    Befehl* m_textHinzufuegenCommand;
    Befehl* m_bildHinzufuegenCommand;
    Befehl* m_linieHinzufuegenCommand;
    Befehl* m_nachObenCommand;
    Befehl* m_nachUntenCommand;
    Befehl* m_loeschenCommand;
    Befehl* m_bereichLeerenCommand;
    Befehl* m_kopierenCommand;
    Befehl* m_einfuegenCommand;
    Befehl* m_speichernCommand;
    Befehl* m_abbrechenCommand;
    /// The layout as the designer opened it, for the question before unsaved changes are dropped.
    Kern::Modell::Drucklayout m_unveraendert;
};

} // namespace Ordavin::ViewModels
