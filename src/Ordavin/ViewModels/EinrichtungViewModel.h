#pragma once

#include "Befehl.h"
#include "Codeuebernahme.h"
#include "Datenbankzugang.h"
#include "EinrichtungscodeViewModel.h"
#include "GdtSchnittstelle.h"
#include "ISeite.h"
#include "Sicherungsbereich.h"
#include "ViewModel.h"
#include "WeitereArbeitsplaetze.h"

#include <Ordavin.Kern/Datenbank/Verbindungsangaben.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzEinstellungen.h>
#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <Ordavin.Kern/Sicherung/Sicherungsstand.h>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::Tests {
struct Ansichtszustand;
}

namespace Ordavin::ViewModels {

/// The settings of this workstation: where the practice database runs and how to log in, the GDT
/// exchange files and character set, and the workstation's name; the connection check, which also
/// prepares the database; the setup code for further workstations and the one taken over from another;
/// the practice key; the last nightly backup, a backup by hand and a restore. The same page serves the
/// first setup before a GDT call, which shows only this workstation's part.
///
/// Each card's work lives in a panel of its own (`zugang`, `codeuebernahme`, `weitere`, `sicherung`,
/// `gdt`); the page keeps the members the view binds and passes them on, and itself holds the form as a
/// whole: loading it from the settings, saving it, and the database-machine dialog, which touches every
/// card.
class EinrichtungViewModel : public Ordavin::ViewModels::ViewModel, public ISeite {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(bool ersterStart READ ersterStart CONSTANT FINAL)
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(bool zeigtWeitere READ zeigtWeitere NOTIFY istVerbundenChanged FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Datenbankzugang* zugang READ zugang CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Codeuebernahme* codeuebernahme READ codeuebernahme CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::WeitereArbeitsplaetze* weitere READ weitere CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Sicherungsbereich* sicherung READ sicherung CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::GdtSchnittstelle* gdt READ gdt CONSTANT FINAL)

    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged FINAL)
    Q_PROPERTY(QVariant port READ port WRITE setPort NOTIFY portChanged FINAL)
    Q_PROPERTY(QString benutzer READ benutzer WRITE setBenutzer NOTIFY benutzerChanged FINAL)
    Q_PROPERTY(QString kennwort READ kennwort WRITE setKennwort NOTIFY kennwortChanged FINAL)
    Q_PROPERTY(
        QString datenbankname READ datenbankname WRITE setDatenbankname NOTIFY datenbanknameChanged FINAL)
    Q_PROPERTY(bool kennwortGespeichert READ kennwortGespeichert NOTIFY kennwortGespeichertChanged FINAL)
    Q_PROPERTY(QString kennwortHinweis READ kennwortHinweis NOTIFY kennwortHinweisChanged FINAL)
    Q_PROPERTY(bool istVerbunden READ istVerbunden NOTIFY istVerbundenChanged FINAL)

    Q_PROPERTY(bool prueft READ prueft NOTIFY prueftChanged FINAL)
    Q_PROPERTY(bool pruefungOk READ pruefungOk NOTIFY pruefungOkChanged FINAL)
    Q_PROPERTY(QString pruefergebnis READ pruefergebnis NOTIFY pruefergebnisChanged FINAL)
    Q_PROPERTY(bool hatPruefung READ hatPruefung NOTIFY pruefergebnisChanged FINAL)

    Q_PROPERTY(QString importdatei READ importdatei WRITE setImportdatei NOTIFY importdateiChanged FINAL)
    Q_PROPERTY(QString exportdatei READ exportdatei WRITE setExportdatei NOTIFY exportdateiChanged FINAL)
    Q_PROPERTY(QVariantList zeichensaetze READ zeichensaetze CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::ZeichensatzEintrag zeichensatz READ zeichensatz WRITE setZeichensatz
                   NOTIFY zeichensatzChanged FINAL)
    Q_PROPERTY(bool importdateiLoeschen READ importdateiLoeschen WRITE setImportdateiLoeschen NOTIFY
                   importdateiLoeschenChanged FINAL)
    Q_PROPERTY(QString gdtId READ gdtId WRITE setGdtId NOTIFY gdtIdChanged FINAL)
    Q_PROPERTY(QString gdtHinweis READ gdtHinweis CONSTANT FINAL)
    Q_PROPERTY(bool hatGdtHinweis READ hatGdtHinweis CONSTANT FINAL)
    Q_PROPERTY(QString arbeitsplatzname READ arbeitsplatzname WRITE setArbeitsplatzname NOTIFY
                   arbeitsplatznameChanged FINAL)
    Q_PROPERTY(QString arbeitsplatzVorschlag READ arbeitsplatzVorschlag CONSTANT FINAL)

    Q_PROPERTY(QString fehler READ fehler NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(bool hatFehler READ hatFehler NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(QString erfolg READ erfolg NOTIFY erfolgChanged FINAL)
    Q_PROPERTY(bool hatErfolg READ hatErfolg NOTIFY erfolgChanged FINAL)

    Q_PROPERTY(QString codeEingabe READ codeEingabe WRITE setCodeEingabe NOTIFY codeEingabeChanged FINAL)
    Q_PROPERTY(bool codeOk READ codeOk NOTIFY codeOkChanged FINAL)
    Q_PROPERTY(QString codeMeldung READ codeMeldung NOTIFY codeMeldungChanged FINAL)
    Q_PROPERTY(bool hatCodeMeldung READ hatCodeMeldung NOTIFY codeMeldungChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::EinrichtungscodeViewModel* code READ code CONSTANT FINAL)
    Q_PROPERTY(QString codeHinweis READ codeHinweis NOTIFY codeHinweisChanged FINAL)
    Q_PROPERTY(bool hatCodeHinweis READ hatCodeHinweis NOTIFY codeHinweisChanged FINAL)
    Q_PROPERTY(QVariant schluesselstand READ schluesselstand NOTIFY schluesselstandChanged FINAL)
    Q_PROPERTY(bool schluesselProblem READ schluesselProblem NOTIFY schluesselstandChanged FINAL)
    Q_PROPERTY(QString schluesselTitel READ schluesselTitel NOTIFY schluesselstandChanged FINAL)

    Q_PROPERTY(bool sicherungGeladen READ sicherungGeladen NOTIFY sicherungGeladenChanged FINAL)
    Q_PROPERTY(bool sicherungOk READ sicherungOk NOTIFY letzteSicherungChanged FINAL)
    Q_PROPERTY(bool sicherungFehlgeschlagen READ sicherungFehlgeschlagen NOTIFY letzteSicherungChanged FINAL)
    Q_PROPERTY(bool sicherungFehlt READ sicherungFehlt NOTIFY sicherungFehltChanged FINAL)
    Q_PROPERTY(QString sicherungText READ sicherungText NOTIFY sicherungTextChanged FINAL)
    Q_PROPERTY(QString sicherungMeldung READ sicherungMeldung NOTIFY sicherungMeldungChanged FINAL)
    Q_PROPERTY(bool hatSicherungMeldung READ hatSicherungMeldung NOTIFY sicherungMeldungChanged FINAL)
    Q_PROPERTY(bool sicherungMeldungOk READ sicherungMeldungOk NOTIFY sicherungMeldungOkChanged FINAL)
    Q_PROPERTY(bool sichertGerade READ sichertGerade NOTIFY sichertGeradeChanged FINAL)

    Q_PROPERTY(bool kannDatenbankrechner READ kannDatenbankrechner CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* datenbankrechnerStartenCommand READ datenbankrechnerStartenCommand
                   CONSTANT FINAL)

    Q_PROPERTY(Ordavin::ViewModels::Befehl* pruefenCommand READ pruefenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* importWaehlenCommand READ importWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* exportWaehlenCommand READ exportWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeUebernehmenCommand READ codeUebernehmenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeAusDateiCommand READ codeAusDateiCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeZeigenCommand READ codeZeigenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeKopierenCommand READ codeKopierenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeSpeichernCommand READ codeSpeichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* schluesselNeuAnlegenCommand READ schluesselNeuAnlegenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* jetztSichernCommand READ jetztSichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* zurueckspielenCommand READ zurueckspielenCommand CONSTANT FINAL)

public:
    using Stand = Kern::Sicherheit::PraxisschluesselStand;

    EinrichtungViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                         bool ersterStart, QObject* parent = nullptr);

    /// The four character sets offered, UTF-8 not among them.
    static const QList<ZeichensatzEintrag>& Zeichensaetze() { return GdtSchnittstelle::Zeichensaetze(); }
    /// A stored date and time ("yyyy-MM-dd", "HH:mm:ss") as "dd.MM.yyyy um HH:mm Uhr"; a text that
    /// reads as no time is shown as it stands.
    static QString Anzeige(const std::string& datum, const std::string& uhrzeit) {
        return Sicherungsbereich::Anzeige(datum, uhrzeit);
    }
    /// The same for one text of date and time.
    static QString Anzeige(const std::string& zeitpunkt) { return Sicherungsbereich::Anzeige(zeitpunkt); }

    Datenbankzugang* zugang() const { return m_zugang; }
    Codeuebernahme* codeuebernahme() const { return m_codeuebernahme; }
    WeitereArbeitsplaetze* weitere() const { return m_weitere; }
    Sicherungsbereich* sicherung() const { return m_sicherung; }
    GdtSchnittstelle* gdt() const { return m_gdt; }

    bool ersterStart() const { return m_ersterStart; }
    QString titel() const;
    QString untertitel() const;
    bool zeigtWeitere() const { return !m_ersterStart && m_istVerbunden; }
    bool istVerbunden() const { return m_istVerbunden; }

    // ---- the database card ----
    QString server() const { return m_zugang->server(); }
    void setServer(const QString& wert) { m_zugang->setServer(wert); }
    /// The number box's value; undefined for an empty box, which counts as 27017.
    QVariant port() const { return m_zugang->port(); }
    void setPort(const QVariant& wert) { m_zugang->setPort(wert); }
    const std::optional<double>& Port() const { return m_zugang->Port(); }
    void SetPort(std::optional<double> wert) { m_zugang->SetPort(wert); }
    QString benutzer() const { return m_zugang->benutzer(); }
    void setBenutzer(const QString& wert) { m_zugang->setBenutzer(wert); }
    QString kennwort() const { return m_zugang->kennwort(); }
    void setKennwort(const QString& wert) { m_zugang->setKennwort(wert); }
    QString datenbankname() const { return m_zugang->datenbankname(); }
    void setDatenbankname(const QString& wert) { m_zugang->setDatenbankname(wert); }
    bool kennwortGespeichert() const { return m_zugang->kennwortGespeichert(); }
    QString kennwortHinweis() const { return m_zugang->kennwortHinweis(); }
    bool prueft() const { return m_zugang->prueft(); }
    bool pruefungOk() const { return m_zugang->pruefungOk(); }
    QString pruefergebnis() const { return m_zugang->pruefergebnis(); }
    const std::optional<QString>& Pruefergebnis() const { return m_zugang->Pruefergebnis(); }
    bool hatPruefung() const { return m_zugang->hatPruefung(); }
    Befehl* pruefenCommand() const { return m_zugang->pruefenCommand(); }
    /// The work environment can start the elevated run that makes this computer the database machine.
    bool kannDatenbankrechner() const;
    Befehl* datenbankrechnerStartenCommand() const { return m_datenbankrechnerBefehl; }

    // ---- taking over a setup code ----
    QString codeEingabe() const { return m_codeuebernahme->codeEingabe(); }
    void setCodeEingabe(const QString& wert) { m_codeuebernahme->setCodeEingabe(wert); }
    bool codeOk() const { return m_codeuebernahme->codeOk(); }
    QString codeMeldung() const { return m_codeuebernahme->codeMeldung(); }
    bool hatCodeMeldung() const { return m_codeuebernahme->hatCodeMeldung(); }
    Befehl* codeUebernehmenCommand() const { return m_codeuebernahme->codeUebernehmenCommand(); }
    Befehl* codeAusDateiCommand() const { return m_codeuebernahme->codeAusDateiCommand(); }

    // ---- the practice key and further workstations ----
    EinrichtungscodeViewModel* code() const { return m_weitere->code(); }
    QString codeHinweis() const { return m_weitere->codeHinweis(); }
    bool hatCodeHinweis() const { return m_weitere->hatCodeHinweis(); }
    /// The key state's number, undefined while none is known.
    QVariant schluesselstand() const { return m_weitere->schluesselstand(); }
    const std::optional<Stand>& Schluesselstand() const { return m_weitere->Schluesselstand(); }
    bool schluesselProblem() const { return m_weitere->schluesselProblem(); }
    QString schluesselTitel() const { return m_weitere->schluesselTitel(); }
    Befehl* codeZeigenCommand() const { return m_weitere->codeZeigenCommand(); }
    Befehl* codeKopierenCommand() const { return m_weitere->codeKopierenCommand(); }
    Befehl* codeSpeichernCommand() const { return m_weitere->codeSpeichernCommand(); }
    Befehl* schluesselNeuAnlegenCommand() const { return m_weitere->schluesselNeuAnlegenCommand(); }

    // ---- backups ----
    const std::optional<Kern::Sicherung::Sicherungsstand>& LetzteSicherung() const {
        return m_sicherung->LetzteSicherung();
    }
    bool sicherungGeladen() const { return m_sicherung->sicherungGeladen(); }
    bool sicherungOk() const { return m_sicherung->sicherungOk(); }
    bool sicherungFehlgeschlagen() const { return m_sicherung->sicherungFehlgeschlagen(); }
    bool sicherungFehlt() const { return m_sicherung->sicherungFehlt(); }
    QString sicherungText() const { return m_sicherung->sicherungText(); }
    QString sicherungMeldung() const { return m_sicherung->sicherungMeldung(); }
    bool hatSicherungMeldung() const { return m_sicherung->hatSicherungMeldung(); }
    bool sicherungMeldungOk() const { return m_sicherung->sicherungMeldungOk(); }
    bool sichertGerade() const { return m_sicherung->sichertGerade(); }
    Befehl* jetztSichernCommand() const { return m_sicherung->jetztSichernCommand(); }
    Befehl* zurueckspielenCommand() const { return m_sicherung->zurueckspielenCommand(); }

    // ---- the GDT card ----
    QString importdatei() const { return m_gdt->importdatei(); }
    void setImportdatei(const QString& wert) { m_gdt->setImportdatei(wert); }
    QString exportdatei() const { return m_gdt->exportdatei(); }
    void setExportdatei(const QString& wert) { m_gdt->setExportdatei(wert); }
    QVariantList zeichensaetze() const { return m_gdt->zeichensaetze(); }
    ZeichensatzEintrag zeichensatz() const { return m_gdt->zeichensatz(); }
    /// Only one of the four entries can be selected; anything else changes nothing.
    void setZeichensatz(const ZeichensatzEintrag& wert) { m_gdt->setZeichensatz(wert); }
    bool importdateiLoeschen() const { return m_gdt->importdateiLoeschen(); }
    void setImportdateiLoeschen(bool wert) { m_gdt->setImportdateiLoeschen(wert); }
    QString gdtId() const { return m_gdt->gdtId(); }
    void setGdtId(const QString& wert) { m_gdt->setGdtId(wert); }
    QString gdtHinweis() const { return m_gdt->gdtHinweis(); }
    bool hatGdtHinweis() const { return m_gdt->hatGdtHinweis(); }
    Befehl* importWaehlenCommand() const { return m_gdt->importWaehlenCommand(); }
    Befehl* exportWaehlenCommand() const { return m_gdt->exportWaehlenCommand(); }

    // ---- this workstation, and the page as a whole ----
    QString arbeitsplatzname() const { return m_arbeitsplatzname; }
    void setArbeitsplatzname(const QString& wert) {
        setzen(m_arbeitsplatzname, wert, &EinrichtungViewModel::arbeitsplatznameChanged);
    }
    QString arbeitsplatzVorschlag() const { return m_arbeitsplatzVorschlag; }
    QString fehler() const { return m_fehler.value_or(QString()); }
    bool hatFehler() const { return m_fehler.has_value(); }
    QString erfolg() const { return m_erfolg.value_or(QString()); }
    bool hatErfolg() const { return m_erfolg.has_value(); }
    Befehl* speichernCommand() const { return m_speichernBefehl; }
    Befehl* abbrechenCommand() const { return m_abbrechenBefehl; }

    /// Loads the key state, then the backup state. The window does not wait for it; whatever fails is
    /// dropped at its end, and the page keeps what it showed.
    QFuture<void> Aktivieren() override;

    /// The fields of the database access as the work environment holds it now (the password field
    /// empty); saving then changes the access only where the form differs from it.
    void DatenbankFelderLaden();
    /// The connection data of the form for a check; none, with the reason in the check's result, while
    /// no server is entered.
    std::optional<Kern::Datenbank::Verbindungsangaben> Angaben() { return m_zugang->Angaben(); }
    /// Writes the form into the workstation settings. A user without a password is never stored; access
    /// data whose check has just failed are stored only after the user confirms.
    void Speichern();
    /// Why the form's access cannot be used: a user without a password (typed or stored here).
    std::optional<QString> Zugangsfehler() const { return m_zugang->Zugangsfehler(); }
    QFuture<void> SicherungsstandLaden() { return m_sicherung->SicherungsstandLaden(); }
    QFuture<void> JetztSichern() { return m_sicherung->JetztSichern(); }
    QFuture<void> Zurueckspielen() { return m_sicherung->Zurueckspielen(); }
    /// Opens the database-machine dialog; after a finished run the page shows the new access as
    /// connected and reloads the key and backup state.
    QFuture<void> DatenbankrechnerStarten();

    /// The practice key taken over from a setup code, until the next save.
    const std::optional<std::string>& UebernommenerSchluessel() const {
        return m_codeuebernahme->UebernommenerSchluessel();
    }

signals:
    void gespeichert();
    void abgebrochen();

    void serverChanged();
    void portChanged();
    void benutzerChanged();
    void kennwortChanged();
    void datenbanknameChanged();
    void kennwortGespeichertChanged();
    void kennwortHinweisChanged();
    void istVerbundenChanged();
    void prueftChanged();
    void pruefungOkChanged();
    void pruefergebnisChanged();
    void importdateiChanged();
    void exportdateiChanged();
    void zeichensatzChanged();
    void importdateiLoeschenChanged();
    void gdtIdChanged();
    void arbeitsplatznameChanged();
    void fehlerChanged();
    void erfolgChanged();
    void codeEingabeChanged();
    void codeOkChanged();
    void codeMeldungChanged();
    void codeHinweisChanged();
    void schluesselstandChanged();
    void letzteSicherungChanged();
    void sicherungGeladenChanged();
    void sicherungFehltChanged();
    void sicherungTextChanged();
    void sicherungMeldungChanged();
    void sicherungMeldungOkChanged();
    void sichertGeradeChanged();

private:
    // The view tests bring it into states that only the database or a long run would reach.
    friend struct Ordavin::Tests::Ansichtszustand;

    void meldungenWeiterleiten();
    void setIstVerbunden(bool wert) {
        setzen(m_istVerbunden, wert, &EinrichtungViewModel::istVerbundenChanged);
    }
    void setFehler(const std::optional<QString>& wert) {
        setzen(m_fehler, wert, &EinrichtungViewModel::fehlerChanged);
    }
    void setErfolg(const std::optional<QString>& wert) {
        setzen(m_erfolg, wert, &EinrichtungViewModel::erfolgChanged);
    }

    /// Fills the form from the settings; saving later writes only what the form changes against them.
    void FormularLaden(const Kern::Einstellungen::ArbeitsplatzEinstellungen& einstellungen);
    /// The settings `basis` with what the form holds.
    Kern::Einstellungen::ArbeitsplatzEinstellungen
    FormularUeber(const Kern::Einstellungen::ArbeitsplatzEinstellungen& basis) const;
    void SpeichernOhneFrage(bool ungeprueft);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    const bool m_ersterStart;
    /// The settings the form was filled from.
    Kern::Einstellungen::ArbeitsplatzEinstellungen m_basis;

    Datenbankzugang* m_zugang;
    Codeuebernahme* m_codeuebernahme;
    WeitereArbeitsplaetze* m_weitere;
    Sicherungsbereich* m_sicherung;
    GdtSchnittstelle* m_gdt;

    bool m_istVerbunden = false;
    QString m_arbeitsplatzname;
    QString m_arbeitsplatzVorschlag;
    std::optional<QString> m_fehler;
    std::optional<QString> m_erfolg;

    Befehl* m_datenbankrechnerBefehl;
    Befehl* m_speichernBefehl;
    Befehl* m_abbrechenBefehl;
};

} // namespace Ordavin::ViewModels
