#pragma once

#include "ArtikelZeile.h"
#include "Befehl.h"
#include "BehandlerZeile.h"
#include "Behandlerwahl.h"
#include "Bibliotheksanschluss.h"
#include "Objektliste.h"
#include "PositionViewModel.h"
#include "Rezeptabschluss.h"
#include "Rezeptkopf.h"
#include "Rezeptsuche.h"
#include "Rezeptvorlagen.h"
#include "Rezeptzeilen.h"
#include "TextbausteinZeile.h"
#include "TrefferViewModel.h"
#include "ViewModel.h"
#include "VorlageViewModel.h"

#include <Ordavin.Kern/Bibliothek/BibliotheksArtikel.h>
#include <Ordavin.Kern/Dokumente/Bearbeitung.h>
#include <Ordavin.Kern/Dokumente/IDokumentArt.h>
#include <Ordavin.Kern/Gdt/GdtAuftrag.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Kern::Bibliothek {
class IBibliothek;
}
namespace Ordavin::Kern::Datenbank {
class Datenbank;
}
namespace Ordavin::Kern::Dokumente {
struct Editordaten;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

class DialogViewModel;

/// The prescription editor: one prescription for the patient of one call. The window binds this object;
/// the work of each panel lies in its sub-model (header, search, lines, cards, practitioner choice, library
/// banner, closing actions), which this one forwards to member by member. Loading is its own. All of it
/// runs on the UI thread; database and library work runs on the thread pool and comes back to its panel,
/// never to one that has gone.
class RezeptViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString fenstertitel READ fenstertitel CONSTANT FINAL)
    Q_PROPERTY(QString art READ art CONSTANT FINAL)
    Q_PROPERTY(QString datumText READ datumText NOTIFY datumTextChanged FINAL)
    Q_PROPERTY(QString patientName READ patientName CONSTANT FINAL)
    Q_PROPERTY(QString patientZeile READ patientZeile CONSTANT FINAL)
    Q_PROPERTY(bool antwortErwartet READ antwortErwartet CONSTANT FINAL)
    /// What was unusual about the practice system's request, one line each; empty for nothing.
    Q_PROPERTY(QString auftragshinweise READ auftragshinweise CONSTANT FINAL)
    Q_PROPERTY(bool laedt READ laedt NOTIFY laedtChanged FINAL)
    Q_PROPERTY(bool geaendert READ geaendert NOTIFY geaendertChanged FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Objektliste* behandler READ behandlerListe CONSTANT FINAL)
    Q_PROPERTY(QObject* ausgewaehlterBehandler READ ausgewaehlterBehandlerZeile WRITE
                   setAusgewaehlterBehandlerZeile NOTIFY ausgewaehlterBehandlerChanged FINAL)
    Q_PROPERTY(bool ohneBehandler READ ohneBehandler NOTIFY ohneBehandlerChanged FINAL)
    Q_PROPERTY(int darreichungsform READ darreichungsformWert WRITE setDarreichungsformWert NOTIFY
                   darreichungsformChanged FINAL)
    Q_PROPERTY(bool istRohdroge READ istRohdroge WRITE setIstRohdroge NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istGranulat READ istGranulat WRITE setIstGranulat NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istTropfen READ istTropfen WRITE setIstTropfen NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(QString datenbankmeldung READ datenbankmeldungText NOTIFY datenbankmeldungChanged FINAL)
    Q_PROPERTY(bool hatDatenbankmeldung READ hatDatenbankmeldung NOTIFY datenbankmeldungChanged FINAL)
    Q_PROPERTY(QString bibliotheksmeldung READ bibliotheksmeldungText NOTIFY bibliotheksmeldungChanged FINAL)
    Q_PROPERTY(bool hatBibliotheksmeldung READ hatBibliotheksmeldung NOTIFY bibliotheksmeldungChanged FINAL)
    Q_PROPERTY(QString alttext READ alttextText NOTIFY alttextChanged FINAL)
    Q_PROPERTY(bool istAltrezept READ istAltrezept NOTIFY alttextChanged FINAL)
    Q_PROPERTY(bool kannBearbeiten READ kannBearbeiten NOTIFY alttextChanged FINAL)
    Q_PROPERTY(bool speichert READ speichert NOTIFY speichertChanged FINAL)
    Q_PROPERTY(bool kannSpeichern READ kannSpeichern NOTIFY kannSpeichernChanged FINAL)
    Q_PROPERTY(bool kannAbschliessen READ kannAbschliessen NOTIFY kannSpeichernChanged FINAL)
    Q_PROPERTY(QString einnahmehinweis READ einnahmehinweis WRITE setEinnahmehinweis NOTIFY
                   einnahmehinweisChanged FINAL)
    Q_PROPERTY(QString zubereitungshinweis READ zubereitungshinweis WRITE setZubereitungshinweis NOTIFY
                   zubereitungshinweisChanged FINAL)

    Q_PROPERTY(QString suchtext READ suchtext WRITE setSuchtext NOTIFY suchtextChanged FINAL)
    Q_PROPERTY(bool sucheOffen READ sucheOffen WRITE setSucheOffen NOTIFY sucheOffenChanged FINAL)
    Q_PROPERTY(QString suchhinweis READ suchhinweisText NOTIFY suchhinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* treffer READ trefferListe CONSTANT FINAL)
    Q_PROPERTY(QObject* ausgewaehlterTreffer READ ausgewaehlterTrefferObjekt WRITE
                   setAusgewaehlterTrefferObjekt NOTIFY ausgewaehlterTrefferChanged FINAL)
    /// The article last looked at; null for none.
    Q_PROPERTY(Ordavin::ViewModels::ArtikelZeile* artikel READ artikelZeile NOTIFY artikelChanged FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Objektliste* positionen READ positionenListe CONSTANT FINAL)
    Q_PROPERTY(bool keinePositionen READ keinePositionen NOTIFY positionenGeaendert FINAL)
    Q_PROPERTY(QString summe READ summeText NOTIFY positionenGeaendert FINAL)
    /// A number, or undefined for none.
    Q_PROPERTY(QVariant anzahlTagesdosen READ anzahlTagesdosenWert WRITE setAnzahlTagesdosenWert NOTIFY
                   anzahlTagesdosenChanged FINAL)
    Q_PROPERTY(QString gesamt READ gesamtText NOTIFY gesamtChanged FINAL)
    Q_PROPERTY(QStringList hinweise READ hinweise NOTIFY hinweiseChanged FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Objektliste* fruehere READ fruehereListe CONSTANT FINAL)
    Q_PROPERTY(bool keineFrueheren READ keineFrueheren NOTIFY fruehereChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* favoriten READ favoritenListe CONSTANT FINAL)
    Q_PROPERTY(bool keineFavoriten READ keineFavoriten NOTIFY favoritenChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* textbausteine READ textbausteineListe CONSTANT FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Befehl* erneutVersuchenCommand READ ErneutVersuchenCommand CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* trefferUebernehmenCommand READ TrefferUebernehmenCommand CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* hinweiseSchliessenCommand READ HinweiseSchliessenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* textbausteinEinfuegenCommand READ TextbausteinEinfuegenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* alsTextbausteinMerkenCommand READ AlsTextbausteinMerkenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* alsFavoritSpeichernCommand READ AlsFavoritSpeichernCommand
                   CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* behandlerAnlegenCommand READ BehandlerAnlegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* behandlerBearbeitenCommand READ BehandlerBearbeitenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ SpeichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* druckenCommand READ DruckenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* sendenCommand READ SendenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ AbbrechenCommand CONSTANT FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Rezeptsuche* suche READ suche CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Rezeptzeilen* zeilen READ zeilen CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Rezeptvorlagen* vorlagen READ vorlagen CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Bibliotheksanschluss* bibliotheksanschluss READ bibliotheksanschluss
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Behandlerwahl* behandlerwahl READ behandlerwahl CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Rezeptabschluss* abschluss READ abschluss CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Rezeptkopf* kopf READ kopf CONSTANT FINAL)

public:
    /// How long the search waits after the last change of the text, and how many hits it asks for.
    static constexpr int Suchpause = Rezeptsuche::Suchpause;
    static constexpr int Suchtreffer = Rezeptsuche::Suchtreffer;
    /// At most this many earlier prescriptions are offered.
    static constexpr int FruehereHoechstens = 50;

    static const QString BibliothekLaedt;
    static const QString KeineBibliothek;
    static const QString OhneDatenbank;
    static const QString SpeichernErstWieder;
    static const QString EingabenErhalten;

    /// `schliessen` closes the window without asking; `vorlage` is taken over once after loading;
    /// `antwortErwartet` says that the practice system waits for a GDT answer.
    RezeptViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Gdt::GdtAuftrag auftrag,
                    const Kern::Dokumente::IDokumentArt& art, Dialoge::IDialoge& dialoge,
                    std::function<void()> schliessen, std::optional<Kern::Modell::Rezept> vorlage,
                    bool antwortErwartet, QObject* parent = nullptr);
    ~RezeptViewModel() override;

    Rezeptsuche* suche() const { return m_suchbereich; }
    Rezeptzeilen* zeilen() const { return m_zeilen; }
    Rezeptvorlagen* vorlagen() const { return m_vorlagen; }
    Bibliotheksanschluss* bibliotheksanschluss() const { return m_anschluss; }
    Behandlerwahl* behandlerwahl() const { return m_behandlerwahl; }
    Rezeptabschluss* abschluss() const { return m_abschluss; }
    Rezeptkopf* kopf() const { return m_kopf; }

    // ---- state and loading ----

    /// The loading run: database, practitioners, the stored prescription of a 6311 call, the side lists,
    /// the library, and last the template. The window starts it once it shows; "Erneut versuchen"
    /// starts it again.
    QFuture<void> Laden();
    Q_INVOKABLE void ladenStarten() { (void)Laden(); }
    /// Sets the changed flag, except while loading a prescription without lines.
    void GeaendertMelden();
    /// Counts the edits, so that a save knows whether the editor was changed while it ran.
    std::uint64_t Aenderungen() const { return m_aenderungen; }
    /// Takes the record a save stored, begun when the edits counted `aenderungen`.
    void Gesichert(const Kern::Modell::Rezept& rezept, std::uint64_t aenderungen);
    /// The user chose to drop the unsaved edits.
    void Verwerfen() { SetGeaendert(false); }
    /// The library banner from the library's current state.
    void BibliothekStandZeigen() { m_anschluss->StandZeigen(); }

    const Kern::Gdt::GdtAuftrag& Auftrag() const { return m_auftrag; }
    const Kern::Dokumente::IDokumentArt& Art() const { return *m_art; }
    const Kern::Modell::PraxisEinstellungen& Einstellungen() const { return m_einstellungen; }
    const Kern::Modell::Rezept& Rezept() const { return m_rezept; }
    const std::vector<Kern::Modell::RezepturVerweis>& Rezepturen() const { return m_zeilen->Rezepturen(); }
    const std::optional<Kern::Modell::Rezept>& Vorlage() const { return m_vorlage; }
    bool AntwortErwartet() const { return m_antwortErwartet; }
    bool Laedt() const { return m_laedt; }
    bool Geaendert() const { return m_geaendert; }
    const std::optional<Kern::Modell::Behandler>& AusgewaehlterBehandler() const {
        return m_behandlerwahl->AusgewaehlterBehandler();
    }
    void SetAusgewaehlterBehandler(const std::optional<Kern::Modell::Behandler>& behandler) {
        m_behandlerwahl->SetAusgewaehlterBehandler(behandler);
    }
    std::vector<Kern::Modell::Behandler> BehandlerListe() const { return m_behandlerwahl->BehandlerListe(); }
    Kern::Modell::Darreichungsform Darreichungsform() const { return m_kopf->Darreichungsform(); }
    void SetDarreichungsform(Kern::Modell::Darreichungsform form) { m_kopf->SetDarreichungsform(form); }
    const std::optional<QString>& Datenbankmeldung() const { return m_datenbankmeldung; }
    const std::optional<QString>& Bibliotheksmeldung() const { return m_anschluss->Bibliotheksmeldung(); }
    const std::optional<QString>& Alttext() const { return m_alttext; }
    /// The library and the database as far as this editor reached them; the library throws without one.
    std::shared_ptr<Kern::Bibliothek::IBibliothek> Bibliothek() const;
    const std::shared_ptr<Kern::Datenbank::Datenbank>& ErreichteDatenbank() const { return m_datenbank; }
    /// Why the library did not start; none while it starts or once it has.
    const std::optional<QString>& Bibliotheksfehler() const { return m_anschluss->Bibliotheksfehler(); }
    /// Shows a command's failure to the user.
    Befehl::Fehlerziel Fehlerziel();

    QString fenstertitel() const { return m_kopf->fenstertitel(); }
    QString art() const { return m_kopf->art(); }
    QString datumText() const { return m_kopf->datumText(); }
    QString patientName() const { return m_kopf->patientName(); }
    QString patientZeile() const { return m_kopf->patientZeile(); }
    static QString PatientZeile(const Kern::Modell::PatientDaten& patient) {
        return Rezeptkopf::PatientZeile(patient);
    }
    bool antwortErwartet() const { return m_antwortErwartet; }
    QString auftragshinweise() const;
    bool laedt() const { return m_laedt; }
    bool geaendert() const { return m_geaendert; }
    Objektliste* behandlerListe() const { return m_behandlerwahl->behandlerListe(); }
    QObject* ausgewaehlterBehandlerZeile() const { return m_behandlerwahl->ausgewaehlterBehandlerZeile(); }
    void setAusgewaehlterBehandlerZeile(QObject* zeile) {
        m_behandlerwahl->setAusgewaehlterBehandlerZeile(zeile);
    }
    bool ohneBehandler() const { return m_behandlerwahl->ohneBehandler(); }
    int darreichungsformWert() const { return m_kopf->darreichungsformWert(); }
    void setDarreichungsformWert(int wert) { m_kopf->setDarreichungsformWert(wert); }
    bool istRohdroge() const { return m_kopf->istRohdroge(); }
    bool istGranulat() const { return m_kopf->istGranulat(); }
    bool istTropfen() const { return m_kopf->istTropfen(); }
    void setIstRohdroge(bool an) { m_kopf->setIstRohdroge(an); }
    void setIstGranulat(bool an) { m_kopf->setIstGranulat(an); }
    void setIstTropfen(bool an) { m_kopf->setIstTropfen(an); }
    QString datenbankmeldungText() const { return m_datenbankmeldung.value_or(QString()); }
    bool hatDatenbankmeldung() const { return m_datenbankmeldung.has_value(); }
    QString bibliotheksmeldungText() const { return m_anschluss->bibliotheksmeldungText(); }
    bool hatBibliotheksmeldung() const { return m_anschluss->hatBibliotheksmeldung(); }
    QString alttextText() const { return m_alttext.value_or(QString()); }
    bool istAltrezept() const { return m_alttext.has_value(); }
    bool kannBearbeiten() const { return !m_alttext.has_value(); }
    bool speichert() const { return m_abschluss->speichert(); }
    bool kannSpeichern() const;
    bool kannAbschliessen() const;
    const QString& einnahmehinweis() const { return m_einnahmehinweis; }
    void setEinnahmehinweis(const QString& text);
    const QString& zubereitungshinweis() const { return m_zubereitungshinweis; }
    void setZubereitungshinweis(const QString& text);

    // ---- search and lines ----

    const QString& suchtext() const { return m_suchbereich->suchtext(); }
    /// Every change starts a new search; the previous one ends unseen.
    void setSuchtext(const QString& text) { m_suchbereich->setSuchtext(text); }
    bool sucheOffen() const { return m_suchbereich->sucheOffen(); }
    void setSucheOffen(bool offen) { m_suchbereich->setSucheOffen(offen); }
    const std::optional<QString>& Suchhinweis() const { return m_suchbereich->Suchhinweis(); }
    QString suchhinweisText() const { return m_suchbereich->suchhinweisText(); }
    Liste<TrefferViewModel>& Treffer() const { return m_suchbereich->Treffer(); }
    Objektliste* trefferListe() const { return m_suchbereich->trefferListe(); }
    TrefferViewModel* AusgewaehlterTreffer() const { return m_suchbereich->AusgewaehlterTreffer(); }
    void SetAusgewaehlterTreffer(TrefferViewModel* treffer) {
        m_suchbereich->SetAusgewaehlterTreffer(treffer);
    }
    QObject* ausgewaehlterTrefferObjekt() const { return m_suchbereich->ausgewaehlterTrefferObjekt(); }
    void setAusgewaehlterTrefferObjekt(QObject* treffer) {
        m_suchbereich->setAusgewaehlterTrefferObjekt(treffer);
    }
    const std::optional<Kern::Bibliothek::BibliotheksArtikel>& Artikel() const {
        return m_suchbereich->Artikel();
    }
    ArtikelZeile* artikelZeile() const { return m_suchbereich->artikelZeile(); }

    /// Moves the selection in the hit list by the step, kept within the list.
    Q_INVOKABLE void trefferWechseln(int schritt) { m_suchbereich->trefferWechseln(schritt); }
    /// Empties the search text and closes the hit list.
    Q_INVOKABLE void sucheSchliessen() { m_suchbereich->sucheSchliessen(); }
    /// Takes the given hit, else the selected one, else the first into the prescription. Without a given
    /// hit while the search of the current text has not shown its hits yet, that search runs at once and
    /// its first hit is taken when it comes.
    void TrefferUebernehmen(TrefferViewModel* treffer) { m_suchbereich->TrefferUebernehmen(treffer); }

    Liste<PositionViewModel>& Positionen() const { return m_zeilen->Positionen(); }
    Objektliste* positionenListe() const { return m_zeilen->positionenListe(); }
    bool keinePositionen() const { return m_zeilen->keinePositionen(); }
    /// The model lines, one per editable line, in list order.
    std::vector<Kern::Modell::Position> AktuellePositionen() const { return m_zeilen->AktuellePositionen(); }
    /// Rebuilds every editable line from the model lines.
    void PositionenSetzen(const std::vector<Kern::Modell::Position>& positionen) {
        m_zeilen->PositionenSetzen(positionen);
    }
    /// Applies an editing result: formula references, lines, hints, changed flag.
    void Anwenden(const Kern::Dokumente::Bearbeitung& bearbeitung) { m_zeilen->Anwenden(bearbeitung); }
    void Entfernen(PositionViewModel* position) { m_zeilen->Entfernen(position); }
    std::optional<std::string> Summe() const { return m_zeilen->Summe(); }
    QString summeText() const { return m_zeilen->summeText(); }
    const std::optional<Velmora::Core::Dezimal>& AnzahlTagesdosen() const {
        return m_zeilen->AnzahlTagesdosen();
    }
    void SetAnzahlTagesdosen(const std::optional<Velmora::Core::Dezimal>& anzahl) {
        m_zeilen->SetAnzahlTagesdosen(anzahl);
    }
    QVariant anzahlTagesdosenWert() const { return m_zeilen->anzahlTagesdosenWert(); }
    void setAnzahlTagesdosenWert(const QVariant& wert) { m_zeilen->setAnzahlTagesdosenWert(wert); }
    std::optional<std::string> Gesamt() const { return m_zeilen->Gesamt(); }
    QString gesamtText() const { return m_zeilen->gesamtText(); }
    const QStringList& hinweise() const { return m_zeilen->hinweise(); }
    void HinweiseZeigen(const std::vector<std::string>& texte) { m_zeilen->HinweiseZeigen(texte); }
    void HinweiseSchliessen() { m_zeilen->HinweiseSchliessen(); }

    // ---- templates, favourites, text blocks and practitioners ----

    Liste<VorlageViewModel>& Fruehere() const { return m_vorlagen->Fruehere(); }
    Objektliste* fruehereListe() const { return m_vorlagen->fruehereListe(); }
    bool keineFrueheren() const { return m_vorlagen->keineFrueheren(); }
    Liste<VorlageViewModel>& Favoriten() const { return m_vorlagen->Favoriten(); }
    Objektliste* favoritenListe() const { return m_vorlagen->favoritenListe(); }
    bool keineFavoriten() const { return m_vorlagen->keineFavoriten(); }
    Liste<TextbausteinZeile>& Textbausteine() const { return m_vorlagen->Textbausteine(); }
    Objektliste* textbausteineListe() const { return m_vorlagen->textbausteineListe(); }

    /// Takes a card's content over, adding to the lines already there.
    void Uebernehmen(const Kern::Modell::Rezept& rezept) { m_vorlagen->Uebernehmen(rezept); }
    void Uebernehmen(const Kern::Modell::Favorit& favorit) { m_vorlagen->Uebernehmen(favorit); }
    /// Applies the template handed to the constructor; the loading run calls it once.
    QFuture<void> VorlageAnwenden(const Kern::Modell::Rezept& vorlage) {
        return m_vorlagen->VorlageAnwenden(vorlage);
    }
    void TextbausteinEinfuegen(const std::optional<Kern::Modell::Textbaustein>& baustein) {
        m_vorlagen->TextbausteinEinfuegen(baustein);
    }
    QFuture<void> AlsTextbausteinMerken() { return m_vorlagen->AlsTextbausteinMerken(); }
    QFuture<void> AlsFavoritSpeichern() { return m_vorlagen->AlsFavoritSpeichern(); }
    /// Opens the practitioner dialog; the stored practitioner, or none when nothing was stored.
    QFuture<std::optional<Kern::Modell::Behandler>>
    BehandlerDialog(const std::optional<Kern::Modell::Behandler>& behandler) {
        return m_behandlerwahl->BehandlerDialog(behandler);
    }
    /// Opens a print or send dialog; when it ends with true, the window closes through the close action.
    QFuture<void> MitDialog(DialogViewModel* dialog) { return m_abschluss->MitDialog(dialog); }
    QFuture<void> BehandlerAnlegen() { return m_behandlerwahl->BehandlerAnlegen(); }
    QFuture<void> BehandlerBearbeiten() { return m_behandlerwahl->BehandlerBearbeiten(); }

    Befehl* ErneutVersuchenCommand();
    Befehl* TrefferUebernehmenCommand();
    Befehl* HinweiseSchliessenCommand();
    Befehl* TextbausteinEinfuegenCommand();
    Befehl* AlsTextbausteinMerkenCommand();
    Befehl* AlsFavoritSpeichernCommand();
    Befehl* BehandlerAnlegenCommand();
    Befehl* BehandlerBearbeitenCommand();

    // ---- checking, saving and closing ----

    std::vector<std::string> Pruefen() const { return m_abschluss->Pruefen(); }
    bool VorabPruefen() { return m_abschluss->VorabPruefen(); }
    Kern::Modell::Rezept Zusammenbauen() const { return m_abschluss->Zusammenbauen(); }
    QFuture<std::optional<Kern::Modell::Rezept>> SichernAsync() { return m_abschluss->SichernAsync(); }
    QFuture<bool> DarfSchliessenAsync() { return m_abschluss->DarfSchliessenAsync(); }
    QFuture<void> Speichern() { return m_abschluss->Speichern(); }
    QFuture<void> Drucken() { return m_abschluss->Drucken(); }
    QFuture<void> Senden() { return m_abschluss->Senden(); }
    QFuture<void> Abbrechen() { return m_abschluss->Abbrechen(); }
    Befehl* SpeichernCommand() { return m_abschluss->SpeichernCommand(); }
    Befehl* DruckenCommand() { return m_abschluss->DruckenCommand(); }
    Befehl* SendenCommand() { return m_abschluss->SendenCommand(); }
    Befehl* AbbrechenCommand() { return m_abschluss->AbbrechenCommand(); }
    void schliessenPruefen() { m_abschluss->schliessenPruefen(); }
    void schliessenFragen() { m_abschluss->schliessenFragen(); }

signals:
    void datumTextChanged();
    void laedtChanged();
    void geaendertChanged();
    void ausgewaehlterBehandlerChanged();
    void ohneBehandlerChanged();
    void darreichungsformChanged();
    void datenbankmeldungChanged();
    void bibliotheksmeldungChanged();
    void alttextChanged();
    void speichertChanged();
    void kannSpeichernChanged();
    void einnahmehinweisChanged();
    void zubereitungshinweisChanged();
    void suchtextChanged();
    void sucheOffenChanged();
    void suchhinweisChanged();
    void ausgewaehlterTrefferChanged();
    void artikelChanged();
    void positionenGeaendert();
    void anzahlTagesdosenChanged();
    void gesamtChanged();
    void hinweiseChanged();
    void fruehereChanged();
    void favoritenChanged();
    /// A hit has been taken; `zeile` is the first line it added.
    void trefferUebernommen(int zeile);

private:
    // Loading.
    QFuture<void> ladenNachDemErstenBild();
    void DatenbankteilBeenden();
    void PraxisdatenAnwenden(const Kern::Dokumente::Editordaten& daten);
    void VorhandenesOeffnen(const std::optional<Kern::Modell::Rezept>& gespeichert);
    QFuture<void> LadenAbschliessen();

    /// Takes the hit the search panel decided on into the prescription.
    void TrefferEinfuegen(TrefferViewModel* treffer);
    /// Every change notice of the panels is this object's notice of the same name.
    void meldungenWeiterleiten();

    void SetLaedt(bool laedt);
    void SetGeaendert(bool geaendert);
    void SetDatenbankmeldung(std::optional<QString> meldung);
    void SetAlttext(std::optional<QString> text);
    void FlagsMelden();
    /// The asynchronous command kept in `befehl`, made on first use.
    Befehl* Asynchron(Befehl*& befehl, QFuture<void> (RezeptViewModel::*aktion)());

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Kern::Gdt::GdtAuftrag m_auftrag;
    const Kern::Dokumente::IDokumentArt* m_art;
    Dialoge::IDialoge* m_dialoge;
    Kern::Modell::PraxisEinstellungen m_einstellungen;
    Kern::Modell::Rezept m_rezept;
    std::optional<Kern::Modell::Rezept> m_vorlage;
    bool m_antwortErwartet;
    bool m_laedt = true;
    bool m_geaendert = false;
    std::uint64_t m_aenderungen = 0;
    /// The database the last loading run reached; none without one.
    std::shared_ptr<Kern::Datenbank::Datenbank> m_datenbank;

    std::optional<QString> m_datenbankmeldung;
    std::optional<QString> m_alttext;
    QString m_einnahmehinweis;
    QString m_zubereitungshinweis;

    Rezeptkopf* m_kopf;
    Rezeptsuche* m_suchbereich;
    Rezeptzeilen* m_zeilen;
    Rezeptvorlagen* m_vorlagen;
    Bibliotheksanschluss* m_anschluss;
    Behandlerwahl* m_behandlerwahl;
    Rezeptabschluss* m_abschluss;

    Befehl* m_erneutVersuchenCommand = nullptr;
    Befehl* m_trefferUebernehmenCommand = nullptr;
    Befehl* m_hinweiseSchliessenCommand = nullptr;
    Befehl* m_textbausteinEinfuegenCommand = nullptr;
    Befehl* m_alsTextbausteinMerkenCommand = nullptr;
    Befehl* m_alsFavoritSpeichernCommand = nullptr;
    Befehl* m_behandlerAnlegenCommand = nullptr;
    Befehl* m_behandlerBearbeitenCommand = nullptr;
};

} // namespace Ordavin::ViewModels
