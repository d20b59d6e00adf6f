#pragma once

#include "Befehl.h"
#include "EinrichtungscodeViewModel.h"
#include "ISeite.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Datenbank/Verbindungsangaben.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzEinstellungen.h>
#include <Ordavin.Kern/Gdt/GdtZeichensatz.h>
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

/// One character set of GDT files as the settings offer it.
struct ZeichensatzEintrag {
    Q_GADGET
    QML_VALUE_TYPE(zeichensatzEintrag)
    Q_PROPERTY(int wert READ wert FINAL)
    Q_PROPERTY(QString name MEMBER Name FINAL)

public:
    Kern::Gdt::GdtZeichensatz Wert = Kern::Gdt::GdtZeichensatz::Cp437;
    QString Name;

    int wert() const { return static_cast<int>(Wert); }
    bool operator==(const ZeichensatzEintrag&) const = default;
};

/// The settings of this workstation: where the practice database runs and how to log in, the GDT
/// exchange files and character set, and the workstation's name; the connection check, which also
/// prepares the database; the setup code for further workstations and the one taken over from another;
/// the practice key; the last nightly backup, a backup by hand and a restore. The same page serves the
/// first setup before a GDT call, which shows only this workstation's part.
class EinrichtungViewModel : public Ordavin::ViewModels::ViewModel, public ISeite {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(bool ersterStart READ ersterStart CONSTANT FINAL)
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(bool zeigtWeitere READ zeigtWeitere NOTIFY istVerbundenChanged FINAL)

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
    static const QList<ZeichensatzEintrag>& Zeichensaetze();
    /// None for a text that is missing or only white space, else the text trimmed.
    static std::optional<std::string> Leer(const std::optional<QString>& text);
    /// A stored date and time ("yyyy-MM-dd", "HH:mm:ss") as "dd.MM.yyyy um HH:mm Uhr"; a text that
    /// reads as no time is shown as it stands.
    static QString Anzeige(const std::string& datum, const std::string& uhrzeit);
    /// The same for one text of date and time.
    static QString Anzeige(const std::string& zeitpunkt);

    bool ersterStart() const { return m_ersterStart; }
    QString titel() const;
    QString untertitel() const;
    bool zeigtWeitere() const { return !m_ersterStart && m_istVerbunden; }

    QString server() const { return m_server; }
    void setServer(const QString& wert) {
        if (setzen(m_server, wert, &EinrichtungViewModel::serverChanged))
            PruefmarkeNachAenderung();
    }
    /// The number box's value; undefined for an empty box, which counts as 27017.
    QVariant port() const;
    void setPort(const QVariant& wert);
    const std::optional<double>& Port() const { return m_port; }
    void SetPort(std::optional<double> wert) {
        if (setzen(m_port, wert, &EinrichtungViewModel::portChanged))
            PruefmarkeNachAenderung();
    }
    QString benutzer() const { return m_benutzer; }
    void setBenutzer(const QString& wert) {
        if (setzen(m_benutzer, wert, &EinrichtungViewModel::benutzerChanged))
            PruefmarkeNachAenderung();
        emit kennwortHinweisChanged();
    }
    QString kennwort() const { return m_kennwort; }
    void setKennwort(const QString& wert) {
        if (setzen(m_kennwort, wert, &EinrichtungViewModel::kennwortChanged))
            PruefmarkeNachAenderung();
    }
    QString datenbankname() const { return m_datenbankname; }
    void setDatenbankname(const QString& wert) {
        if (setzen(m_datenbankname, wert, &EinrichtungViewModel::datenbanknameChanged))
            PruefmarkeNachAenderung();
    }
    bool kennwortGespeichert() const { return m_kennwortGespeichert; }
    QString kennwortHinweis() const;
    bool istVerbunden() const { return m_istVerbunden; }

    bool prueft() const { return m_prueft; }
    bool pruefungOk() const { return m_pruefungOk; }
    QString pruefergebnis() const { return m_pruefergebnis.value_or(QString()); }
    const std::optional<QString>& Pruefergebnis() const { return m_pruefergebnis; }
    bool hatPruefung() const { return m_pruefergebnis.has_value(); }

    QString importdatei() const { return m_importdatei; }
    void setImportdatei(const QString& wert) {
        setzen(m_importdatei, wert, &EinrichtungViewModel::importdateiChanged);
    }
    QString exportdatei() const { return m_exportdatei; }
    void setExportdatei(const QString& wert) {
        setzen(m_exportdatei, wert, &EinrichtungViewModel::exportdateiChanged);
    }
    QVariantList zeichensaetze() const;
    ZeichensatzEintrag zeichensatz() const { return m_zeichensatz; }
    /// Only one of the four entries can be selected; anything else changes nothing.
    void setZeichensatz(const ZeichensatzEintrag& wert);
    bool importdateiLoeschen() const { return m_importdateiLoeschen; }
    void setImportdateiLoeschen(bool wert) {
        setzen(m_importdateiLoeschen, wert, &EinrichtungViewModel::importdateiLoeschenChanged);
    }
    QString gdtId() const { return m_gdtId; }
    void setGdtId(const QString& wert) { setzen(m_gdtId, wert, &EinrichtungViewModel::gdtIdChanged); }
    QString gdtHinweis() const { return m_gdtHinweis.value_or(QString()); }
    bool hatGdtHinweis() const { return m_gdtHinweis.has_value(); }
    QString arbeitsplatzname() const { return m_arbeitsplatzname; }
    void setArbeitsplatzname(const QString& wert) {
        setzen(m_arbeitsplatzname, wert, &EinrichtungViewModel::arbeitsplatznameChanged);
    }
    QString arbeitsplatzVorschlag() const { return m_arbeitsplatzVorschlag; }

    QString fehler() const { return m_fehler.value_or(QString()); }
    bool hatFehler() const { return m_fehler.has_value(); }
    QString erfolg() const { return m_erfolg.value_or(QString()); }
    bool hatErfolg() const { return m_erfolg.has_value(); }

    QString codeEingabe() const { return m_codeEingabe; }
    void setCodeEingabe(const QString& wert) {
        setzen(m_codeEingabe, wert, &EinrichtungViewModel::codeEingabeChanged);
    }
    bool codeOk() const { return m_codeOk; }
    QString codeMeldung() const { return m_codeMeldung.value_or(QString()); }
    bool hatCodeMeldung() const { return m_codeMeldung.has_value(); }
    EinrichtungscodeViewModel* code() const { return m_code; }
    QString codeHinweis() const { return m_codeHinweis.value_or(QString()); }
    bool hatCodeHinweis() const { return m_codeHinweis.has_value(); }
    /// The key state's number, undefined while none is known.
    QVariant schluesselstand() const;
    const std::optional<Stand>& Schluesselstand() const { return m_schluesselstand; }
    bool schluesselProblem() const;
    QString schluesselTitel() const;

    const std::optional<Kern::Sicherung::Sicherungsstand>& LetzteSicherung() const {
        return m_letzteSicherung;
    }
    bool sicherungGeladen() const { return m_sicherungGeladen; }
    bool sicherungOk() const { return m_letzteSicherung && m_letzteSicherung->Ok; }
    bool sicherungFehlgeschlagen() const { return m_letzteSicherung && !m_letzteSicherung->Ok; }
    bool sicherungFehlt() const { return m_sicherungGeladen && !m_letzteSicherung; }
    QString sicherungText() const { return m_sicherungText; }
    QString sicherungMeldung() const { return m_sicherungMeldung.value_or(QString()); }
    bool hatSicherungMeldung() const { return m_sicherungMeldung.has_value(); }
    bool sicherungMeldungOk() const { return m_sicherungMeldungOk; }
    bool sichertGerade() const { return m_sichertGerade; }

    /// The work environment can start the elevated run that makes this computer the database machine.
    bool kannDatenbankrechner() const;
    Befehl* datenbankrechnerStartenCommand() const { return m_datenbankrechnerBefehl; }
    Befehl* pruefenCommand() const { return m_pruefenBefehl; }
    Befehl* importWaehlenCommand() const { return m_importWaehlenBefehl; }
    Befehl* exportWaehlenCommand() const { return m_exportWaehlenBefehl; }
    Befehl* speichernCommand() const { return m_speichernBefehl; }
    Befehl* abbrechenCommand() const { return m_abbrechenBefehl; }
    Befehl* codeUebernehmenCommand() const { return m_codeUebernehmenBefehl; }
    Befehl* codeAusDateiCommand() const { return m_codeAusDateiBefehl; }
    Befehl* codeZeigenCommand() const { return m_codeZeigenBefehl; }
    Befehl* codeKopierenCommand() const { return m_codeKopierenBefehl; }
    Befehl* codeSpeichernCommand() const { return m_codeSpeichernBefehl; }
    Befehl* schluesselNeuAnlegenCommand() const { return m_schluesselNeuAnlegenBefehl; }
    Befehl* jetztSichernCommand() const { return m_jetztSichernBefehl; }
    Befehl* zurueckspielenCommand() const { return m_zurueckspielenBefehl; }

    /// Loads the key state, then the backup state. The window does not wait for it; whatever fails is
    /// dropped at its end, and the page keeps what it showed.
    QFuture<void> Aktivieren() override;

    /// The fields of the database access as the work environment holds it now (the password field
    /// empty); saving then changes the access only where the form differs from it.
    void DatenbankFelderLaden();
    /// The connection data of the form for a check; none, with the reason in the check's result, while
    /// no server is entered.
    std::optional<Kern::Datenbank::Verbindungsangaben> Angaben();
    /// Checks the connection of the form and prepares the database; saves nothing.
    QFuture<void> Pruefen();
    QFuture<void> ImportWaehlen();
    QFuture<void> ExportWaehlen();
    /// Writes the form into the workstation settings. A user without a password is never stored; access
    /// data whose check has just failed are stored only after the user confirms.
    void Speichern();
    /// Why the form's access cannot be used: a user without a password (typed or stored here).
    std::optional<QString> Zugangsfehler() const;
    /// Fills the form from the pasted setup code and checks the connection.
    QFuture<void> CodeUebernehmen();
    QFuture<void> CodeAusDatei();
    /// Shows the setup code for further workstations, making the practice key when the practice has none.
    QFuture<void> CodeZeigen();
    QFuture<void> SchluesselNeuAnlegen();
    /// Fails when the state cannot be read; the caller decides what that means.
    QFuture<void> SchluesselstandLaden();
    QFuture<void> SicherungsstandLaden();
    /// Finishes or undoes a restore that a killed program left halfway, and says so in `SicherungMeldung`.
    QFuture<void> UnterbrochenesZurueckspielenBeenden();
    QFuture<void> JetztSichern();
    QFuture<void> Zurueckspielen();
    /// Opens the database-machine dialog; after a finished run the page shows the new access as
    /// connected and reloads the key and backup state.
    QFuture<void> DatenbankrechnerStarten();

    /// The practice key taken over from a setup code, until the next save.
    const std::optional<std::string>& UebernommenerSchluessel() const { return m_uebernommenerSchluessel; }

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

    void setKennwortGespeichert(bool wert) {
        setzen(m_kennwortGespeichert, wert, &EinrichtungViewModel::kennwortGespeichertChanged);
        emit kennwortHinweisChanged();
    }
    void setIstVerbunden(bool wert) {
        setzen(m_istVerbunden, wert, &EinrichtungViewModel::istVerbundenChanged);
    }
    void setPrueft(bool wert) { setzen(m_prueft, wert, &EinrichtungViewModel::prueftChanged); }
    void setPruefungOk(bool wert) { setzen(m_pruefungOk, wert, &EinrichtungViewModel::pruefungOkChanged); }
    void setPruefergebnis(const std::optional<QString>& wert) {
        setzen(m_pruefergebnis, wert, &EinrichtungViewModel::pruefergebnisChanged);
    }
    void setFehler(const std::optional<QString>& wert) {
        setzen(m_fehler, wert, &EinrichtungViewModel::fehlerChanged);
    }
    void setErfolg(const std::optional<QString>& wert) {
        setzen(m_erfolg, wert, &EinrichtungViewModel::erfolgChanged);
    }
    void setCodeOk(bool wert) { setzen(m_codeOk, wert, &EinrichtungViewModel::codeOkChanged); }
    void setCodeMeldung(const std::optional<QString>& wert) {
        setzen(m_codeMeldung, wert, &EinrichtungViewModel::codeMeldungChanged);
    }
    void setCodeHinweis(const std::optional<QString>& wert) {
        setzen(m_codeHinweis, wert, &EinrichtungViewModel::codeHinweisChanged);
    }
    void setSchluesselstand(const std::optional<Stand>& wert) {
        setzen(m_schluesselstand, wert, &EinrichtungViewModel::schluesselstandChanged);
    }
    void setLetzteSicherung(const std::optional<Kern::Sicherung::Sicherungsstand>& wert) {
        setzen(m_letzteSicherung, wert, &EinrichtungViewModel::letzteSicherungChanged,
               &EinrichtungViewModel::sicherungFehltChanged);
    }
    void setSicherungGeladen(bool wert) {
        setzen(m_sicherungGeladen, wert, &EinrichtungViewModel::sicherungGeladenChanged);
    }
    void setSicherungText(const QString& wert) {
        setzen(m_sicherungText, wert, &EinrichtungViewModel::sicherungTextChanged);
    }
    void setSicherungMeldung(const std::optional<QString>& wert) {
        setzen(m_sicherungMeldung, wert, &EinrichtungViewModel::sicherungMeldungChanged);
    }
    void setSicherungMeldungOk(bool wert) {
        setzen(m_sicherungMeldungOk, wert, &EinrichtungViewModel::sicherungMeldungOkChanged);
    }
    void setSichertGerade(bool wert) {
        setzen(m_sichertGerade, wert, &EinrichtungViewModel::sichertGeradeChanged);
    }

    /// Fills the form from the settings; saving later writes only what the form changes against them.
    void FormularLaden(const Kern::Einstellungen::ArbeitsplatzEinstellungen& einstellungen);
    /// The settings `basis` with what the form holds.
    Kern::Einstellungen::ArbeitsplatzEinstellungen
    FormularUeber(const Kern::Einstellungen::ArbeitsplatzEinstellungen& basis) const;
    void DatenbankFelderSetzen(const std::optional<Kern::Einstellungen::DatenbankZugang>& zugang);
    void GdtVomVorgaengerUebernehmen();
    QFuture<void> Waehlen(const QString& titel, const QString& feld, const QString& vorgabe,
                          void (EinrichtungViewModel::*setzer)(const QString&));
    /// The workstation's name for the manifest of a backup.
    std::string Rechnername() const;
    /// The stored access's password opened here, none when none is stored or it does not open.
    std::optional<std::string> GespeichertesKennwort() const;
    /// The form's connection data, without a word when they are incomplete.
    std::optional<Kern::Datenbank::Verbindungsangaben> Formularangaben() const;
    /// The connection data as the form holds them now, complete or not: what a check's mark stands for.
    Kern::Datenbank::Verbindungsangaben Felder() const;
    /// Shows a check's red or green mark, which stands for the connection data in the form now.
    void Pruefmarke(bool ok, const QString& text);
    /// A connection field changed: a mark that stands for other data goes, and with it the check that
    /// saving would ask about. A running check finds out itself when it ends.
    void PruefmarkeNachAenderung();
    /// Takes the mark away, and the check that saving would ask about with it.
    void PruefmarkeWeg();
    void SpeichernOhneFrage(bool ungeprueft);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    const bool m_ersterStart;
    /// The settings the form was filled from.
    Kern::Einstellungen::ArbeitsplatzEinstellungen m_basis;

    QString m_server;
    std::optional<double> m_port;
    QString m_benutzer;
    QString m_kennwort;
    QString m_datenbankname;
    bool m_kennwortGespeichert = false;
    bool m_istVerbunden = false;
    bool m_prueft = false;
    bool m_pruefungOk = false;
    /// The access data of the last finished check, whose result `m_pruefungOk` holds; none once the form
    /// holds other data.
    std::optional<Kern::Datenbank::Verbindungsangaben> m_geprueft;
    /// The connection data that the shown mark stands for.
    std::optional<Kern::Datenbank::Verbindungsangaben> m_markeFuer;
    std::optional<QString> m_pruefergebnis;
    QString m_importdatei;
    QString m_exportdatei;
    ZeichensatzEintrag m_zeichensatz;
    bool m_importdateiLoeschen = true;
    QString m_gdtId;
    std::optional<QString> m_gdtHinweis;
    QString m_arbeitsplatzname;
    QString m_arbeitsplatzVorschlag;
    std::optional<QString> m_fehler;
    std::optional<QString> m_erfolg;
    std::optional<std::string> m_uebernommenerSchluessel;

    QString m_codeEingabe;
    bool m_codeOk = false;
    std::optional<QString> m_codeMeldung;
    EinrichtungscodeViewModel* m_code;
    std::optional<QString> m_codeHinweis;
    std::optional<Stand> m_schluesselstand;
    std::optional<Kern::Sicherung::Sicherungsstand> m_letzteSicherung;
    bool m_sicherungGeladen = false;
    QString m_sicherungText;
    std::optional<QString> m_sicherungMeldung;
    bool m_sicherungMeldungOk = false;
    bool m_sichertGerade = false;

    Befehl* m_datenbankrechnerBefehl;
    Befehl* m_pruefenBefehl;
    Befehl* m_importWaehlenBefehl;
    Befehl* m_exportWaehlenBefehl;
    Befehl* m_speichernBefehl;
    Befehl* m_abbrechenBefehl;
    Befehl* m_codeUebernehmenBefehl;
    Befehl* m_codeAusDateiBefehl;
    Befehl* m_codeZeigenBefehl;
    Befehl* m_codeKopierenBefehl;
    Befehl* m_codeSpeichernBefehl;
    Befehl* m_schluesselNeuAnlegenBefehl;
    Befehl* m_jetztSichernBefehl;
    Befehl* m_zurueckspielenBefehl;
};

} // namespace Ordavin::ViewModels
