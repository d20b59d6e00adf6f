#pragma once

#include "Befehl.h"
#include "Bildleser.h"
#include "DialogViewModel.h"
#include "Farbvorschlag.h"
#include "Objektliste.h"
#include "Platzhalter.h"
#include "StrukturEintrag.h"
#include "Vorlagenbereich.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptDocument.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}
namespace Ordavin::Kern::Datenbank {
class Datenbank;
}
namespace Ordavin::Kern::Druck {
struct Druckvorlage;
}

namespace Ordavin::ViewModels {

/// The print-layout designer: the page settings of one layout and its three scripts (header, footer,
/// background), each shown as a flat list of rows, columns and blocks. Choosing a line loads the editors
/// of its kind; an editor's change goes straight into the selected node of the script, and every edit
/// plans a preview. Nothing reaches the database before saving.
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
    Q_PROPERTY(Ordavin::ViewModels::Befehl* platzhalterAnhaengenCommand READ platzhalterAnhaengenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* farbeWaehlenCommand READ farbeWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* bildHochladenCommand READ bildHochladenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* kopierenCommand READ kopierenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* einfuegenCommand READ einfuegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

public:
    using Dezimal = Velmora::Core::Dezimal;
    using Knoten = Velmora::PrintDesigner::Core::LayoutScriptBearbeitung::Node;
    using Typ = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
    /// Renders every page of the sample prescription as PNG bytes; runs on the thread pool. Tests wrap
    /// it to count, hold or fail renders.
    using Darstellung = std::function<std::vector<QByteArray>(
        const Kern::Modell::Rezept&, const Kern::Modell::Behandler&, const Kern::Druck::Druckvorlage&)>;
    /// Stores one layout and returns the stored record; runs on the thread pool. Tests wrap it to hold
    /// a save or to fail one chosen write.
    using Ablage = std::function<Kern::Modell::Drucklayout(const Kern::Datenbank::Datenbank&,
                                                           const Kern::Modell::Drucklayout&)>;
    /// Today's local date for the sample prescription.
    using Uhr = std::function<std::chrono::year_month_day()>;

    static constexpr double VorschauDpi = 84;
    static constexpr std::size_t VorschauSeiten = 2;

    /// `layout` none designs a new proposal. Reads nothing from the database.
    DrucklayoutViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                         std::optional<Kern::Modell::Drucklayout> layout, QObject* parent = nullptr);
    ~DrucklayoutViewModel() override;

    QString titel() const override;
    double breite() const override { return 1380; }
    std::optional<double> hoehe() const override { return 900; }
    /// Loads the practice data and the sample practitioner, builds the first structure list and renders
    /// the first preview directly.
    QFuture<void> laden() override;
    bool darfSchliessen() const override { return !m_speichert; }
    /// With unsaved changes the frame's close asks as "Abbrechen" does.
    bool schliessenAbfangen() override;

    const Kern::Modell::Drucklayout& ausgangslayout() const { return m_ausgangslayout; }
    bool istNeu() const { return m_istNeu; }
    /// The editor of the area's script; none for the page settings.
    Velmora::PrintDesigner::Core::LayoutScriptBearbeitung* skript(Vorlagenbereich bereich) const;

    // ---- page settings ----
    const QString& name() const { return m_name; }
    void setName(const QString& wert);
    QString untertitel() const;
    int formatIndex() const { return m_formatIndex; }
    void setFormatIndex(int wert);
    bool querformat() const { return m_querformat; }
    void setQuerformat(bool wert);
    bool hochformat() const { return !m_querformat; }
    void setHochformat(bool wert) { setQuerformat(!wert); }
    const std::optional<Dezimal>& randOben() const { return m_randOben; }
    void setRandOben(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& randUnten() const { return m_randUnten; }
    void setRandUnten(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& randLinks() const { return m_randLinks; }
    void setRandLinks(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& randRechts() const { return m_randRechts; }
    void setRandRechts(const std::optional<Dezimal>& wert);
    const QString& schriftart() const { return m_schriftart; }
    void setSchriftart(const QString& wert);
    const std::optional<Dezimal>& grundschrift() const { return m_grundschrift; }
    void setGrundschrift(const std::optional<Dezimal>& wert);
    bool standard() const { return m_standard; }
    void setStandard(bool wert);

    // ---- the layout and its preview ----
    /// The layout as the editors stand, built on a copy of the one the designer was opened with.
    Kern::Modell::Drucklayout Aktuell() const;
    /// The fixed prescription every preview shows, of that practitioner and dated `heute`.
    static Kern::Modell::Rezept Beispielrezept(const Kern::Modell::Behandler& behandler,
                                               std::chrono::year_month_day heute);
    /// The practitioner of the preview while the practice has none.
    static Kern::Modell::Behandler Musterbehandler(const Kern::Modell::Praxisdaten& praxis);
    /// Every page of the document as PNG at 84 dpi.
    static std::vector<QByteArray> Seitenbilder(const Kern::Modell::Rezept& rezept,
                                                const Kern::Modell::Behandler& behandler,
                                                const Kern::Druck::Druckvorlage& vorlage);
    void DarstellungSetzen(Darstellung darstellung) { m_darstellung = std::move(darstellung); }
    void AblageSetzen(Ablage ablage) { m_ablage = std::move(ablage); }
    void UhrSetzen(Uhr uhr) { m_uhr = std::move(uhr); }
    /// How long a preview request waits for quiet; 250 ms unless a test sets it.
    void VerzoegerungSetzen(std::chrono::milliseconds verzoegerung);

    /// 620 for a landscape sheet, 440 for a portrait one.
    double blattbreite() const { return m_querformat ? 620 : 440; }
    /// The number of the newest preview request or run.
    std::int64_t vorschauanfragen() const { return m_vorschauanfragen; }
    /// Renders once the input has paused; a newer request or run supersedes this one.
    void VorschauPlanen();
    /// Renders now, superseding every request still waiting or rendering.
    QFuture<void> Vorschau();
    const std::vector<QImage>& seiten() const { return m_seiten; }
    QVariantList seitenWert() const;
    bool laedtVorschau() const { return m_laedtVorschau; }
    const std::optional<QString>& vorschaufehler() const { return m_vorschaufehler; }
    QString vorschaufehlerText() const { return m_vorschaufehler.value_or(QString()); }
    bool hatVorschaufehler() const { return m_vorschaufehler.has_value(); }
    const Kern::Modell::Praxisdaten& praxis() const { return m_praxis; }
    const std::optional<Kern::Modell::Behandler>& musterbehandler() const { return m_musterbehandler; }

    // ---- clipboard, saving, closing ----
    QFuture<void> Kopieren();
    QFuture<void> Einfuegen();
    QFuture<void> Speichern();
    bool speichert() const { return m_speichert; }

    // ---- area and structure list ----
    Vorlagenbereich bereich() const { return m_bereich; }
    void setBereich(Vorlagenbereich wert);
    bool istSeite() const { return m_bereich == Vorlagenbereich::Seite; }
    void setIstSeite(bool an) {
        optionWaehlen(an, Vorlagenbereich::Seite, &DrucklayoutViewModel::setBereich);
    }
    bool istKopf() const { return m_bereich == Vorlagenbereich::Kopf; }
    void setIstKopf(bool an) { optionWaehlen(an, Vorlagenbereich::Kopf, &DrucklayoutViewModel::setBereich); }
    bool istFuss() const { return m_bereich == Vorlagenbereich::Fuss; }
    void setIstFuss(bool an) { optionWaehlen(an, Vorlagenbereich::Fuss, &DrucklayoutViewModel::setBereich); }
    bool istHintergrund() const { return m_bereich == Vorlagenbereich::Hintergrund; }
    void setIstHintergrund(bool an) {
        optionWaehlen(an, Vorlagenbereich::Hintergrund, &DrucklayoutViewModel::setBereich);
    }
    bool istSkriptbereich() const { return m_bereich != Vorlagenbereich::Seite; }
    QString bereichshinweis() const;

    Liste<StrukturEintrag>& struktur() { return m_struktur; }
    bool strukturLeer() const { return m_struktur.anzahl() == 0; }
    /// Rebuilds the list of the current area and selects the line of `knoten`, or with none the line of
    /// the node selected before. Every line is a new object.
    void StrukturAufbauen(const Knoten& knoten = nullptr);
    /// After an editor's edit: the selected line is replaced by one that shows the edited node, and a
    /// preview is planned.
    void Geaendert();

    StrukturEintrag* auswahl() const { return m_auswahl; }
    void setAuswahl(StrukturEintrag* zeile);
    Knoten Block() const;
    bool hatAuswahl() const { return m_auswahl != nullptr; }
    bool keineAuswahl() const { return !m_auswahl && m_bereich != Vorlagenbereich::Seite; }
    bool istZeile() const;
    bool istSpalte() const;
    bool istBlock() const { return Block() != nullptr; }
    bool istText() const { return inhaltIst(Typ::Text); }
    bool istBild() const { return inhaltIst(Typ::Image); }
    bool istLinie() const { return inhaltIst(Typ::Line); }
    bool kannSpalte() const;
    QString auswahltitel() const { return m_auswahl ? m_auswahl->titel() : QString(); }

    // ---- editors of the selection ----
    int spaltenartIndex() const { return m_spaltenartIndex; }
    void setSpaltenartIndex(int wert);
    bool istFesteSpalte() const { return m_spaltenartIndex == 1; }
    const std::optional<Dezimal>& spaltenbreite() const { return m_spaltenbreite; }
    void setSpaltenbreite(const std::optional<Dezimal>& wert);
    const std::optional<QString>& blockText() const { return m_blockText; }
    void setBlockText(const std::optional<QString>& wert);
    const std::optional<Dezimal>& schriftgroesse() const { return m_schriftgroesse; }
    void setSchriftgroesse(const std::optional<Dezimal>& wert);
    bool fett() const { return m_fett; }
    void setFett(bool wert);
    bool kursiv() const { return m_kursiv; }
    void setKursiv(bool wert);
    const std::optional<QString>& farbe() const { return m_farbe; }
    void setFarbe(const std::optional<QString>& wert);
    int ausrichtungIndex() const { return m_ausrichtungIndex; }
    void setAusrichtungIndex(int wert);
    bool links() const { return m_ausrichtungIndex == 0; }
    void setLinks(bool an) { optionWaehlen(an, 0, &DrucklayoutViewModel::setAusrichtungIndex); }
    bool mitte() const { return m_ausrichtungIndex == 1; }
    void setMitte(bool an) { optionWaehlen(an, 1, &DrucklayoutViewModel::setAusrichtungIndex); }
    bool rechts() const { return m_ausrichtungIndex == 2; }
    void setRechts(bool an) { optionWaehlen(an, 2, &DrucklayoutViewModel::setAusrichtungIndex); }
    const std::optional<Dezimal>& abstandOben() const { return m_abstandOben; }
    void setAbstandOben(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& abstandUnten() const { return m_abstandUnten; }
    void setAbstandUnten(const std::optional<Dezimal>& wert);
    bool leerAusblenden() const { return m_leerAusblenden; }
    void setLeerAusblenden(bool wert);
    int seitenregelIndex() const { return m_seitenregelIndex; }
    void setSeitenregelIndex(int wert);
    const std::optional<QString>& bedingung() const { return m_bedingung; }
    void setBedingung(const std::optional<QString>& wert);
    bool istPraxislogo() const { return m_istPraxislogo; }
    void setIstPraxislogo(bool wert);
    bool istEigenesBild() const { return !m_istPraxislogo; }
    void setIstEigenesBild(bool wert) { setIstPraxislogo(!wert); }
    const std::optional<QImage>& eigenesBild() const { return m_eigenesBild; }
    bool hatEigenesBild() const { return m_eigenesBild.has_value(); }
    const std::optional<Dezimal>& bildhoehe() const { return m_bildhoehe; }
    void setBildhoehe(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& linienstaerke() const { return m_linienstaerke; }
    void setLinienstaerke(const std::optional<Dezimal>& wert);
    const std::optional<QString>& hinweis() const { return m_hinweis; }
    bool hatHinweis() const { return m_hinweis.has_value(); }

    // ---- choice tables ----
    QStringList formate() const { return m_formate; }
    QStringList schriftvorschlaege() const { return m_schriftvorschlaege; }
    QStringList seitenregeln() const { return m_seitenregeln; }
    Liste<FarbvorschlagZeile>& farben() { return m_farben; }
    Liste<PlatzhalterZeile>& platzhalterListe() { return m_platzhalterListe; }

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
    Befehl* platzhalterAnhaengenCommand() const { return m_platzhalterAnhaengenCommand; }
    Befehl* farbeWaehlenCommand() const { return m_farbeWaehlenCommand; }
    Befehl* bildHochladenCommand() const { return m_bildHochladenCommand; }
    Befehl* kopierenCommand() const { return m_kopierenCommand; }
    Befehl* einfuegenCommand() const { return m_einfuegenCommand; }
    Befehl* speichernCommand() const { return m_speichernCommand; }
    Befehl* abbrechenCommand() const { return m_abbrechenCommand; }
    /// True when the layout differs from the one the designer opened with.
    bool Ungespeichert() const;
    /// Closes the dialog without saving; with unsaved changes only after the user agreed to drop them.
    QFuture<void> Abbrechen();

    void ZeileHinzufuegen();
    void SpalteHinzufuegen();
    void InhaltHinzufuegen(Typ art);
    void Verschieben(int schritt);
    void Loeschen();
    QFuture<void> BereichLeeren();
    void PlatzhalterAnhaengen(const Platzhalter* platzhalter);
    void FarbeWaehlen(const Farbvorschlag* vorschlag);
    QFuture<void> BildHochladen();

    /// The icon of a block by its content.
    static QString Symbol(const Knoten& block);
    /// The number of the block's setting of that type; none when it is missing or has no number.
    static std::optional<Dezimal> Zahl(const Knoten& block, Typ typ);
    /// PNG or JPEG bytes as a picture; none when they do not decode.
    static std::optional<QImage> BitmapAus(const std::vector<std::uint8_t>& bytes);

    // ---- the QML face of optional values ----
    QVariant randObenWert() const { return zahlWert(m_randOben); }
    void setRandObenWert(const QVariant& wert) { setRandOben(zahlAus(wert)); }
    QVariant randUntenWert() const { return zahlWert(m_randUnten); }
    void setRandUntenWert(const QVariant& wert) { setRandUnten(zahlAus(wert)); }
    QVariant randLinksWert() const { return zahlWert(m_randLinks); }
    void setRandLinksWert(const QVariant& wert) { setRandLinks(zahlAus(wert)); }
    QVariant randRechtsWert() const { return zahlWert(m_randRechts); }
    void setRandRechtsWert(const QVariant& wert) { setRandRechts(zahlAus(wert)); }
    QVariant grundschriftWert() const { return zahlWert(m_grundschrift); }
    void setGrundschriftWert(const QVariant& wert) { setGrundschrift(zahlAus(wert)); }
    int bereichWert() const { return static_cast<int>(m_bereich); }
    void setBereichWert(int wert) { setBereich(static_cast<Vorlagenbereich>(wert)); }
    Objektliste* strukturListe() { return &m_struktur; }
    QVariant spaltenbreiteWert() const { return zahlWert(m_spaltenbreite); }
    void setSpaltenbreiteWert(const QVariant& wert) { setSpaltenbreite(zahlAus(wert)); }
    QString blockTextWert() const { return m_blockText.value_or(QString()); }
    void setBlockTextWert(const QString& wert) { setBlockText(textAus(m_blockText, wert)); }
    QVariant schriftgroesseWert() const { return zahlWert(m_schriftgroesse); }
    void setSchriftgroesseWert(const QVariant& wert) { setSchriftgroesse(zahlAus(wert)); }
    QString farbeWert() const { return m_farbe.value_or(QString()); }
    void setFarbeWert(const QString& wert) { setFarbe(textAus(m_farbe, wert)); }
    QVariant abstandObenWert() const { return zahlWert(m_abstandOben); }
    void setAbstandObenWert(const QVariant& wert) { setAbstandOben(zahlAus(wert)); }
    QVariant abstandUntenWert() const { return zahlWert(m_abstandUnten); }
    void setAbstandUntenWert(const QVariant& wert) { setAbstandUnten(zahlAus(wert)); }
    QString bedingungWert() const { return m_bedingung.value_or(QString()); }
    void setBedingungWert(const QString& wert) { setBedingung(textAus(m_bedingung, wert)); }
    QVariant eigenesBildWert() const { return m_eigenesBild ? QVariant(*m_eigenesBild) : QVariant(); }
    QVariant bildhoeheWert() const { return zahlWert(m_bildhoehe); }
    void setBildhoeheWert(const QVariant& wert) { setBildhoehe(zahlAus(wert)); }
    QVariant linienstaerkeWert() const { return zahlWert(m_linienstaerke); }
    void setLinienstaerkeWert(const QVariant& wert) { setLinienstaerke(zahlAus(wert)); }
    QString hinweisText() const { return m_hinweis.value_or(QString()); }
    Objektliste* farbenListe() { return &m_farben; }
    Objektliste* platzhalterListeObjekt() { return &m_platzhalterListe; }

signals:
    void nameChanged();
    void untertitelChanged();
    void formatIndexChanged();
    void querformatChanged();
    void randObenChanged();
    void randUntenChanged();
    void randLinksChanged();
    void randRechtsChanged();
    void schriftartChanged();
    void grundschriftChanged();
    void standardChanged();
    void blattbreiteChanged();
    void bereichChanged();
    void strukturLeerChanged();
    void auswahlChanged();
    void keineAuswahlChanged();
    void spaltenartIndexChanged();
    void spaltenbreiteChanged();
    void blockTextChanged();
    void schriftgroesseChanged();
    void fettChanged();
    void kursivChanged();
    void farbeChanged();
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
    void speichertChanged();

private:
    /// One script with its editor, which holds the document by reference.
    struct Skriptbereich {
        Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument dokument;
        std::unique_ptr<Velmora::PrintDesigner::Core::LayoutScriptBearbeitung> bearbeitung;
    };

    Velmora::PrintDesigner::Core::LayoutScriptBearbeitung* aktuellesSkript() const {
        return skript(m_bereich);
    }
    Knoten ausgewaehlterKnoten() const { return m_auswahl ? m_auswahl->knoten() : nullptr; }
    bool inhaltIst(Typ typ) const;
    Knoten ausgewaehlteSpalte() const;
    void OnAuswahlChanged(StrukturEintrag* zeile);
    void editorenLaden(StrukturEintrag* zeile);
    void setHinweis(const std::optional<QString>& wert);
    void setLaedtVorschau(bool wert);
    void setVorschaufehler(const std::optional<QString>& wert);
    void setSpeichert(bool wert);
    /// The end of a run on the UI thread: only the current run touches the preview.
    void vorschauZeigen(std::int64_t nummer, const QFuture<std::vector<QByteArray>>& ergebnis);
    void vorschauFehlgeschlagen(std::int64_t nummer, std::exception_ptr fehler);
    /// The document of the current area's script; none for the page settings.
    Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument* aktuellesDokument() const;
    /// The practice database, none without access or when it cannot be opened.
    std::shared_ptr<Kern::Datenbank::Datenbank> datenbankOderKeine() const;
    /// After the layout itself is stored: the other layouts lose their default flag, then the dialog
    /// closes. `ende` finishes in every case.
    void andereStandardsLoesen(std::shared_ptr<Kern::Datenbank::Datenbank> db,
                               Kern::Modell::Drucklayout gespeichert, std::shared_ptr<QPromise<void>> ende);
    void speichernGescheitert(std::exception_ptr fehler, const std::shared_ptr<QPromise<void>>& ende);
    void setEigenesBild(const std::optional<QImage>& wert);
    /// The end of an upload: the refusal in `fehler`, or the bytes in the selected picture block.
    void bildUebernehmen(const Bildleser::Ergebnis& gelesen);
    /// The frame of the block editors' handlers: nothing while the editors are loaded or without a selected
    /// block; after the change the selected line is refreshed and a preview planned.
    void amBlock(const std::function<void(const Knoten&)>& aenderung);
    /// Stores an optional decimal of a block setting: none removes the setting.
    void setzeEinstellung(const Knoten& block, Typ typ, const std::optional<Dezimal>& wert);
    /// Sets or removes a setting without a value.
    static void schalteEinstellung(const Knoten& block, Typ typ, bool an);

    void OnSpaltenartIndexChanged();
    void OnSpaltenbreiteChanged();
    void OnBlockTextChanged();
    void OnSchriftgroesseChanged();
    void OnFettChanged();
    void OnKursivChanged();
    void OnFarbeChanged();
    void OnAusrichtungIndexChanged();
    void OnAbstandObenChanged();
    void OnAbstandUntenChanged();
    void OnLeerAusblendenChanged();
    void OnSeitenregelIndexChanged();
    void OnBedingungChanged();
    void OnIstPraxislogoChanged();
    void OnBildhoeheChanged();
    void OnLinienstaerkeChanged();

    static QVariant zahlWert(const std::optional<Dezimal>& wert);
    static std::optional<Dezimal> zahlAus(const QVariant& wert);
    /// An empty text from a view leaves an absent value absent: a field shows both the same way.
    static std::optional<QString> textAus(const std::optional<QString>& bisher, const QString& wert);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    Kern::Modell::Drucklayout m_ausgangslayout;
    bool m_istNeu = true;
    std::map<Vorlagenbereich, std::unique_ptr<Skriptbereich>> m_skripte;
    bool m_laedtAuswahl = false;
    std::int64_t m_vorschauanfragen = 0;
    /// The request the timer stands for.
    std::int64_t m_geplanteAnfrage = 0;
    bool m_laedtPraxis = false;
    QTimer* m_vorschauTimer;
    Darstellung m_darstellung;
    Ablage m_ablage;
    Uhr m_uhr;
    std::vector<QImage> m_seiten;
    bool m_laedtVorschau = true;
    std::optional<QString> m_vorschaufehler;
    bool m_speichert = false;
    Kern::Modell::Praxisdaten m_praxis;
    std::optional<Kern::Modell::Behandler> m_musterbehandler;

    QString m_name;
    int m_formatIndex = 0;
    bool m_querformat = false;
    std::optional<Dezimal> m_randOben;
    std::optional<Dezimal> m_randUnten;
    std::optional<Dezimal> m_randLinks;
    std::optional<Dezimal> m_randRechts;
    QString m_schriftart;
    std::optional<Dezimal> m_grundschrift;
    bool m_standard = false;
    Vorlagenbereich m_bereich = Vorlagenbereich::Kopf;
    Liste<StrukturEintrag> m_struktur;
    StrukturEintrag* m_auswahl = nullptr;

    int m_spaltenartIndex = 0;
    std::optional<Dezimal> m_spaltenbreite;
    std::optional<QString> m_blockText;
    std::optional<Dezimal> m_schriftgroesse;
    bool m_fett = false;
    bool m_kursiv = false;
    std::optional<QString> m_farbe;
    int m_ausrichtungIndex = 0;
    std::optional<Dezimal> m_abstandOben;
    std::optional<Dezimal> m_abstandUnten;
    bool m_leerAusblenden = false;
    int m_seitenregelIndex = 0;
    std::optional<QString> m_bedingung;
    bool m_istPraxislogo = false;
    std::optional<QImage> m_eigenesBild;
    std::optional<Dezimal> m_bildhoehe;
    std::optional<Dezimal> m_linienstaerke;
    std::optional<QString> m_hinweis;

    const QStringList m_formate;
    const QStringList m_schriftvorschlaege;
    const QStringList m_seitenregeln;
    Liste<FarbvorschlagZeile> m_farben;
    Liste<PlatzhalterZeile> m_platzhalterListe;

    Befehl* m_zeileHinzufuegenCommand;
    Befehl* m_spalteHinzufuegenCommand;
    Befehl* m_textHinzufuegenCommand;
    Befehl* m_bildHinzufuegenCommand;
    Befehl* m_linieHinzufuegenCommand;
    Befehl* m_nachObenCommand;
    Befehl* m_nachUntenCommand;
    Befehl* m_loeschenCommand;
    Befehl* m_bereichLeerenCommand;
    Befehl* m_platzhalterAnhaengenCommand;
    Befehl* m_farbeWaehlenCommand;
    Befehl* m_bildHochladenCommand;
    Befehl* m_kopierenCommand;
    Befehl* m_einfuegenCommand;
    Befehl* m_speichernCommand;
    Befehl* m_abbrechenCommand;
    /// The layout as the designer opened it, for the question before unsaved changes are dropped.
    Kern::Modell::Drucklayout m_unveraendert;
};

} // namespace Ordavin::ViewModels
