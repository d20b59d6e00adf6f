/*
 * Declares a settings page as properties for QML, with typed accessors beside them for C++
 * callers. Setters change a member and announce it; the commands load, choose and save, and their
 * results come back through the same members and signals. The page keeps three layers apart: what
 * it shows, the settings last known to be stored, and the raw logo bytes next to their decoded
 * preview. A save compares the first two, so a load has to succeed before the page may save.
 */
#pragma once

#include "Befehl.h"
#include "BehandlerWahl.h"
#include "ISeite.h"
#include "Objektliste.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace Ordavin {
// A forward declaration is enough, since the class only holds a shared pointer to this type;
// likewise for the reference to the dialogs below.
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// The page "Praxis" of the administration window: the settings every workstation of the practice
/// shares — the address block and logo for prints, the defaults of new prescriptions, the options of the
/// GDT answer and the folder for the PDFs — and the start of the take-over of the old program's data.
/// Every visit reloads it from the database; what was not saved is then gone.
class PraxisSeiteViewModel : public Ordavin::ViewModels::ViewModel, public ISeite {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* behandler READ behandler CONSTANT FINAL)
    Q_PROPERTY(QObject* standardBehandler READ standardBehandlerObjekt WRITE setStandardBehandlerObjekt NOTIFY
                   standardBehandlerChanged FINAL)
    Q_PROPERTY(int darreichungsform READ darreichungsformWert NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istRohdroge READ istRohdroge WRITE setIstRohdroge NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istGranulat READ istGranulat WRITE setIstGranulat NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istTropfen READ istTropfen WRITE setIstTropfen NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(QString praxisname READ praxisname WRITE setPraxisname NOTIFY praxisnameChanged FINAL)
    Q_PROPERTY(QString namenszusatz READ namenszusatz WRITE setNamenszusatz NOTIFY namenszusatzChanged FINAL)
    Q_PROPERTY(QString strasse READ strasse WRITE setStrasse NOTIFY strasseChanged FINAL)
    Q_PROPERTY(QString plz READ plz WRITE setPlz NOTIFY plzChanged FINAL)
    Q_PROPERTY(QString ort READ ort WRITE setOrt NOTIFY ortChanged FINAL)
    Q_PROPERTY(QString telefon READ telefon WRITE setTelefon NOTIFY telefonChanged FINAL)
    Q_PROPERTY(QString fax READ fax WRITE setFax NOTIFY faxChanged FINAL)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged FINAL)
    Q_PROPERTY(QString web READ web WRITE setWeb NOTIFY webChanged FINAL)
    /// The preview, a QImage for the theme's picture item; an empty value without one.
    Q_PROPERTY(QVariant logo READ logoWert NOTIFY logoChanged FINAL)
    Q_PROPERTY(bool hatLogo READ hatLogo NOTIFY logoChanged FINAL)
    Q_PROPERTY(bool befundzeilen READ befundzeilen WRITE setBefundzeilen NOTIFY befundzeilenChanged FINAL)
    Q_PROPERTY(QString pdfOrdner READ pdfOrdner WRITE setPdfOrdner NOTIFY pdfOrdnerChanged FINAL)
    Q_PROPERTY(bool hatPdfOrdner READ hatPdfOrdner NOTIFY pdfOrdnerChanged FINAL)
    Q_PROPERTY(bool pdfVerweis READ pdfVerweis WRITE setPdfVerweis NOTIFY pdfVerweisChanged FINAL)
    Q_PROPERTY(QString meldung READ meldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(bool hatMeldung READ hatMeldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(QString erfolg READ erfolg NOTIFY erfolgChanged FINAL)
    Q_PROPERTY(QString fehler READ fehler NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* logoWaehlenCommand READ logoWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* logoEntfernenCommand READ logoEntfernenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* ordnerWaehlenCommand READ ordnerWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* uebernehmenCommand READ uebernehmenCommand CONSTANT FINAL)
    /// True once the stored settings were read; until then the page shows and saves nothing.
    Q_PROPERTY(bool geladen READ geladen NOTIFY geladenChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* erneutLadenCommand READ erneutLadenCommand CONSTANT FINAL)

public:
    using Darreichungsform = Kern::Modell::Darreichungsform;

    // The environment is shared with tasks on the thread pool. The dialogs are kept as a plain
    // reference, so they must outlive the page.
    PraxisSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                         QObject* parent = nullptr);

    /// Whether the bytes begin like a PNG or a JPEG file; the layout designer tests its pictures so too.
    static bool IstPngOderJpeg(const std::optional<QByteArray>& bytes);
    /// None for a missing, empty or blank text, else the text without white space around it.
    static std::optional<QString> Leer(const std::optional<QString>& text);

    QFuture<void> Aktivieren() override { return Laden(); }
    /// Loads the settings and the practitioners; a failure shows in `meldung`.
    QFuture<void> Laden();
    /// Keeps the bytes as the logo that a save stores, and shows their preview when they decode.
    void LogoSetzen(const std::optional<QByteArray>& bytes);
    /// The logo bytes a save would store.
    const std::optional<QByteArray>& Logobytes() const { return m_logobytes; }
    /// The settings last loaded or saved.
    const Kern::Modell::PraxisEinstellungen& Einstellungen() const { return m_einstellungen; }

    // The titles do not depend on any page state, so they are static and their properties
    // constant.
    static QString titel() { return QStringLiteral("Praxis"); }
    static QString untertitel() { return QStringLiteral("Einstellungen für alle Arbeitsplätze der Praxis."); }
    // The list object stays the same for the page's lifetime and a load exchanges only its rows,
    // which is why the property is constant.
    Liste<BehandlerWahlZeile>* behandler() const { return m_behandler; }
    // Null before the first complete load, and whenever no row is chosen. The row belongs to the
    // list, so the pointer must not be kept across a reload.
    BehandlerWahlZeile* standardBehandler() const { return m_standardBehandler; }
    /// Only a row of this page's list, or none; anything else is refused.
    void setStandardBehandler(BehandlerWahlZeile* zeile);
    Darreichungsform darreichungsform() const { return m_darreichungsform; }
    // A single signal announces the form, because the number and the three option flags in QML are
    // read from the same member.
    void setDarreichungsform(Darreichungsform form);
    // The three flags are derived from the one stored form, so no two can be true together.
    bool istRohdroge() const { return m_darreichungsform == Darreichungsform::Rohdroge; }
    bool istGranulat() const { return m_darreichungsform == Darreichungsform::Granulat; }
    bool istTropfen() const { return m_darreichungsform == Darreichungsform::Tropfen; }
    // The option setters all pass setDarreichungsform on, so the options share one value instead
    // of keeping flags that could disagree.
    void setIstRohdroge(bool an) {
        optionWaehlen(an, Darreichungsform::Rohdroge, &PraxisSeiteViewModel::setDarreichungsform);
    }
    void setIstGranulat(bool an) {
        optionWaehlen(an, Darreichungsform::Granulat, &PraxisSeiteViewModel::setDarreichungsform);
    }
    void setIstTropfen(bool an) {
        optionWaehlen(an, Darreichungsform::Tropfen, &PraxisSeiteViewModel::setDarreichungsform);
    }

    QString praxisname() const { return m_praxisname; }
    // Like the other text setters, this keeps the text exactly as typed. Trimming waits until
    // Bearbeitet; doing it here would swallow the blank in "Dr. " while the next word is still to
    // come.
    void setPraxisname(const QString& t) {
        setzen(m_praxisname, t, &PraxisSeiteViewModel::praxisnameChanged);
    }
    QString namenszusatz() const { return m_namenszusatz; }
    void setNamenszusatz(const QString& t) {
        setzen(m_namenszusatz, t, &PraxisSeiteViewModel::namenszusatzChanged);
    }
    QString strasse() const { return m_strasse; }
    void setStrasse(const QString& t) { setzen(m_strasse, t, &PraxisSeiteViewModel::strasseChanged); }
    QString plz() const { return m_plz; }
    void setPlz(const QString& t) { setzen(m_plz, t, &PraxisSeiteViewModel::plzChanged); }
    QString ort() const { return m_ort; }
    void setOrt(const QString& t) { setzen(m_ort, t, &PraxisSeiteViewModel::ortChanged); }
    QString telefon() const { return m_telefon; }
    void setTelefon(const QString& t) { setzen(m_telefon, t, &PraxisSeiteViewModel::telefonChanged); }
    QString fax() const { return m_fax; }
    void setFax(const QString& t) { setzen(m_fax, t, &PraxisSeiteViewModel::faxChanged); }
    QString email() const { return m_email; }
    void setEmail(const QString& t) { setzen(m_email, t, &PraxisSeiteViewModel::emailChanged); }
    QString web() const { return m_web; }
    void setWeb(const QString& t) { setzen(m_web, t, &PraxisSeiteViewModel::webChanged); }

    // The preview, not what a save stores; for that see Logobytes.
    const std::optional<QImage>& logo() const { return m_logo; }
    // False also for stored bytes that do not decode here, so it tells whether there is something
    // to show and not whether the practice has a logo.
    bool hatLogo() const { return m_logo.has_value(); }
    bool befundzeilen() const { return m_befundzeilen; }
    void setBefundzeilen(bool an) { setzen(m_befundzeilen, an, &PraxisSeiteViewModel::befundzeilenChanged); }
    QString pdfOrdner() const { return m_pdfOrdner; }
    // The signal also renews hatPdfOrdner, which is computed from this text.
    void setPdfOrdner(const QString& t) { setzen(m_pdfOrdner, t, &PraxisSeiteViewModel::pdfOrdnerChanged); }
    // A folder of blanks counts as none, by the same rule that decides what is stored.
    bool hatPdfOrdner() const { return Leer(m_pdfOrdner).has_value(); }
    bool pdfVerweis() const { return m_pdfVerweis; }
    // May be switched on while no folder is given; Bearbeitet turns it off in what is stored.
    void setPdfVerweis(bool an) { setzen(m_pdfVerweis, an, &PraxisSeiteViewModel::pdfVerweisChanged); }
    // QML gets an empty string when there is no notice, so hatMeldung tells the two apart. C++
    // callers get the optional itself from Meldung.
    QString meldung() const { return m_meldung.value_or(QString()); }
    bool hatMeldung() const { return m_meldung.has_value(); }
    const std::optional<QString>& Meldung() const { return m_meldung; }
    QString erfolg() const { return m_erfolg.value_or(QString()); }
    const std::optional<QString>& Erfolg() const { return m_erfolg; }
    QString fehler() const { return m_fehler.value_or(QString()); }
    const std::optional<QString>& Fehler() const { return m_fehler; }

    // The commands are created once in the constructor and stay the same objects, so their
    // properties are constant.
    Befehl* logoWaehlenCommand() const { return m_logoWaehlen; }
    Befehl* logoEntfernenCommand() const { return m_logoEntfernen; }
    Befehl* ordnerWaehlenCommand() const { return m_ordnerWaehlen; }
    Befehl* speichernCommand() const { return m_speichern; }
    Befehl* uebernehmenCommand() const { return m_uebernehmen; }
    bool geladen() const { return m_geladen; }
    Befehl* erneutLadenCommand() const { return m_erneutLaden; }

signals:
    // Each signal serves at least one property. Those for the form, the logo, the folder and the
    // notice serve several, so emitting one of them renews the derived values too.
    void standardBehandlerChanged();
    void darreichungsformChanged();
    void praxisnameChanged();
    void namenszusatzChanged();
    void strasseChanged();
    void plzChanged();
    void ortChanged();
    void telefonChanged();
    void faxChanged();
    void emailChanged();
    void webChanged();
    // Follows the preview only. Replacing undecodable bytes by others that do not decode either
    // emits nothing.
    void logoChanged();
    void befundzeilenChanged();
    void pdfOrdnerChanged();
    void pdfVerweisChanged();
    void meldungChanged();
    void erfolgChanged();
    void fehlerChanged();
    void geladenChanged();

private:
    // Defined in the source file, which keeps the database types it holds out of this header.
    struct Geladen;
    /// One text of the practice's address block: where it is stored, the page member that shows it, and
    /// its setter.
    struct Praxistext {
        // None here stands for a blank field on the page.
        std::optional<std::string> Kern::Modell::Praxisdaten::*feld;
        // Used for reading only; writing goes through the setter, so that the property's signal is
        // emitted.
        QString PraxisSeiteViewModel::*wert;
        void (PraxisSeiteViewModel::*setzen)(const QString&);
    };
    static const Praxistext Praxistexte[9];

    // QML handles the row as a plain QObject, so this pair translates between that and the typed
    // accessors.
    QObject* standardBehandlerObjekt() const { return m_standardBehandler; }
    // The cast gives null for null and for an object of another type, and null means that no row
    // is chosen.
    void setStandardBehandlerObjekt(QObject* o) {
        setStandardBehandler(qobject_cast<BehandlerWahlZeile*>(o));
    }
    // Hands QML the form as a number; the property has no setter, so changes come through the
    // option flags.
    int darreichungsformWert() const { return static_cast<int>(m_darreichungsform); }
    QVariant logoWert() const { return m_logo ? QVariant::fromValue(*m_logo) : QVariant(); }
    void setLogo(std::optional<QImage> bild);
    // The page has three separate messages. This one describes the state of loading, setErfolg
    // confirms a save or a chosen logo, and setFehler carries what went wrong in a command.
    // speichern clears the latter two at its start and leaves this one standing.
    void setMeldung(const std::optional<QString>& t) {
        setzen(m_meldung, t, &PraxisSeiteViewModel::meldungChanged);
    }
    void setErfolg(const std::optional<QString>& t) {
        setzen(m_erfolg, t, &PraxisSeiteViewModel::erfolgChanged);
    }
    void setFehler(const std::optional<QString>& t) {
        setzen(m_fehler, t, &PraxisSeiteViewModel::fehlerChanged);
    }

    // Second half of Laden: brings what the thread pool found onto the page.
    void uebernehmen(const Geladen& geladen);
    /// What a save would store: the page's fields over the settings last loaded or saved.
    Kern::Modell::PraxisEinstellungen Bearbeitet() const;
    // Second half of speichern. It needs the base from the start of that save, what was sent, and
    // what the store then held, since neither of the first two can be told from the page
    // afterwards.
    void gespeichertZeigen(const Kern::Modell::PraxisEinstellungen& geladen,
                           const Kern::Modell::PraxisEinstellungen& neu,
                           const Kern::Modell::PraxisEinstellungen& gespeichert);
    // Keeps the save command's condition in step with the member, so m_geladen is to be changed
    // through here.
    void setGeladen(bool geladen);
    QFuture<void> logoWaehlen();
    QFuture<void> ordnerWaehlen();
    QFuture<void> speichern();
    QFuture<void> uebernahmeStarten();

    // Pool tasks copy this pointer, so the environment lives until the last of them ends, even if
    // the page is gone.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    // Merge base of the next save. It is replaced by a load that read the settings and by a
    // completed save, not by editing.
    Kern::Modell::PraxisEinstellungen m_einstellungen;
    // What a save stores as the logo. It may hold bytes while m_logo is empty, so m_logo must not
    // be used to judge whether a logo exists.
    std::optional<QByteArray> m_logobytes;

    // Created with the page as its parent, which therefore deletes it.
    Liste<BehandlerWahlZeile>* m_behandler;
    // Not owned: either null or a row currently in m_behandler. It is reset before the rows are
    // exchanged.
    BehandlerWahlZeile* m_standardBehandler = nullptr;
    // The value before any load is also the fallback for an unknown stored form.
    Darreichungsform m_darreichungsform = Darreichungsform::Granulat;
    QString m_praxisname;
    QString m_namenszusatz;
    QString m_strasse;
    QString m_plz;
    QString m_ort;
    QString m_telefon;
    QString m_fax;
    QString m_email;
    QString m_web;
    std::optional<QImage> m_logo;
    bool m_befundzeilen = false;
    QString m_pdfOrdner;
    bool m_pdfVerweis = false;
    std::optional<QString> m_meldung;
    std::optional<QString> m_erfolg;
    std::optional<QString> m_fehler;
    // Goes back to false when a later load finds no database or reads only a part, and saving is
    // then barred again.
    bool m_geladen = false;

    // Assigned in the constructor's body and parented to the page; nothing may read these pointers
    // before that.
    Befehl* m_logoWaehlen;
    Befehl* m_logoEntfernen;
    Befehl* m_ordnerWaehlen;
    Befehl* m_speichern;
    Befehl* m_uebernehmen;
    Befehl* m_erneutLaden;
};

} // namespace Ordavin::ViewModels
