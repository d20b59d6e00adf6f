#pragma once

#include "Befehl.h"
#include "ISeite.h"
#include "Objektliste.h"
#include "PatientZeile.h"
#include "RezeptZeile.h"
#include "Textliste.h"
#include "ViewModel.h"
#include "Vorschauseite.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QTimer;

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Kern::Datenbank {
class Datenbank;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

class DialogViewModel;

/// The page "Rezepte" of the administration window: the practice's patients with a search, the
/// prescriptions of the chosen patient (or everything in the recycle bin), the chosen prescription's pages
/// as it prints, and its send history. From here a prescription is printed, sent, taken as the template of
/// a new one, moved to the recycle bin and restored. The page loads on its first visit and then only when
/// the user reloads or something on it changed.
class RezepteSeiteViewModel : public Ordavin::ViewModels::ViewModel, public ISeite {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(bool papierkorb READ papierkorb WRITE setPapierkorb NOTIFY papierkorbChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* aktualisierenCommand READ aktualisierenCommand CONSTANT FINAL)
    Q_PROPERTY(bool hatMeldung READ hatMeldung NOTIFY hatMeldungChanged FINAL)
    Q_PROPERTY(QString meldung READ meldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(QString suchtext READ suchtext WRITE setSuchtext NOTIFY suchtextChanged FINAL)
    Q_PROPERTY(bool keinePatienten READ keinePatienten NOTIFY keinePatientenChanged FINAL)
    Q_PROPERTY(QString keinePatientenText READ keinePatientenText NOTIFY keinePatientenTextChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* patienten READ patienten CONSTANT FINAL)
    Q_PROPERTY(QObject* ausgewaehlterPatient READ ausgewaehlterPatientObjekt WRITE
                   setAusgewaehlterPatientObjekt NOTIFY ausgewaehlterPatientChanged FINAL)
    Q_PROPERTY(QString rezeptueberschrift READ rezeptueberschrift NOTIFY rezeptueberschriftChanged FINAL)
    Q_PROPERTY(bool keineRezepte READ keineRezepte NOTIFY keineRezepteChanged FINAL)
    Q_PROPERTY(QString keineRezepteText READ keineRezepteText NOTIFY keineRezepteTextChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* rezepte READ rezepte CONSTANT FINAL)
    Q_PROPERTY(QObject* ausgewaehltesRezept READ ausgewaehltesRezeptObjekt WRITE setAusgewaehltesRezeptObjekt
                   NOTIFY ausgewaehltesRezeptChanged FINAL)
    Q_PROPERTY(bool hatRezept READ hatRezept NOTIFY hatRezeptChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* druckenCommand READ druckenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* sendenCommand READ sendenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* alsNeuesRezeptCommand READ alsNeuesRezeptCommand CONSTANT FINAL)
    Q_PROPERTY(bool kannNeuesRezept READ kannNeuesRezept NOTIFY kannNeuesRezeptChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* inPapierkorbCommand READ inPapierkorbCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* zuruecklegenCommand READ zuruecklegenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* seiten READ seiten CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Textliste* versandverlauf READ versandverlauf CONSTANT FINAL)
    Q_PROPERTY(bool laedtPatienten READ laedtPatienten NOTIFY laedtPatientenChanged FINAL)
    Q_PROPERTY(bool laedtVorschau READ laedtVorschau NOTIFY laedtVorschauChanged FINAL)

public:
    /// Opens a new prescription with the given one as its template.
    using NeuesRezept = std::function<void(const Kern::Modell::Rezept&)>;
    /// Reads a prescription's send history, the newest first; runs on the thread pool.
    using Verlaufsleser = std::function<std::vector<Kern::Modell::Versandeintrag>(
        const Kern::Datenbank::Datenbank& db, const std::string& rezeptId)>;
    /// Renders the pages of a prescription with a template; runs on the thread pool.
    using Darstellung = std::function<std::vector<QImage>(const Kern::Modell::Rezept&,
                                                          const std::optional<Kern::Modell::Behandler>&,
                                                          const Kern::Druck::Druckvorlage&, std::stop_token)>;

    static constexpr int VorschauDpi = 110;
    static constexpr std::int64_t HoechstePatienten = 500;
    static constexpr std::int64_t HoechsteRezepte = 200;
    static constexpr int Suchpause = 200;

    /// `neuesRezept` may be empty: the page then offers no new prescription. Loads nothing.
    RezepteSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                          NeuesRezept neuesRezept = {}, QObject* parent = nullptr);
    ~RezepteSeiteViewModel() override;

    /// The first visit lists the patients; every later one keeps what the page shows.
    QFuture<void> Aktivieren() override;

    /// Lists the patients that the search text finds, keeps the chosen one by key, and chooses the only
    /// one. A newer load or search stops this one, which then changes nothing.
    QFuture<void> PatientenLaden();
    /// Lists the chosen patient's prescriptions, or the recycle bin; only the newest load shows.
    QFuture<void> RezepteLaden();
    /// Shows the prescription's pages and then its send history; none empties both.
    QFuture<void> VorschauLaden(std::optional<Kern::Modell::Rezept> rezept);
    /// Shows the prescription's send history, unless another prescription is shown by the time it is
    /// read. Failures reach the caller.
    QFuture<void> VerlaufLaden(const Kern::Modell::Rezept& rezept);
    /// The practitioner of the prescription among those read with the patients; none when not there.
    std::optional<Kern::Modell::Behandler> Behandler(const Kern::Modell::Rezept& rezept) const;
    const std::vector<Kern::Modell::Behandler>& Behandlerliste() const { return m_behandler; }

    QFuture<void> Aktualisieren();
    QFuture<void> Drucken();
    QFuture<void> Senden();
    void AlsNeuesRezept();
    QFuture<void> InPapierkorb();
    QFuture<void> Zuruecklegen();
    /// The practitioner dialog of the send dialog; gives the stored practitioner, or none.
    QFuture<std::optional<Kern::Modell::Behandler>>
    BehandlerBearbeiten(const std::optional<Kern::Modell::Behandler>& behandler);

    /// The pages as they print, at 110 dpi; stops between pages on request.
    static std::vector<QImage> Vorschaubilder(const Kern::Modell::Rezept& rezept,
                                              const std::optional<Kern::Modell::Behandler>& behandler,
                                              const Kern::Druck::Druckvorlage& vorlage, std::stop_token stop);
    /// Replaces the history read (tests hold or fail it through this).
    void VerlaufsleserSetzen(Verlaufsleser leser) { m_verlaufsleser = std::move(leser); }
    /// Replaces the render step (tests hold or count renders through it).
    void DarstellungSetzen(Darstellung darstellung) { m_darstellung = std::move(darstellung); }

    static QString titel() { return QStringLiteral("Rezepte"); }
    static QString untertitel() {
        return QStringLiteral("Alle Rezepte der Praxis, nach Patienten geordnet.");
    }

    bool papierkorb() const { return m_papierkorb; }
    void setPapierkorb(bool wert);
    const std::optional<QString>& Meldung() const { return m_meldung; }
    QString meldung() const { return m_meldung.value_or(QString()); }
    bool hatMeldung() const { return m_meldung.has_value(); }
    void setMeldung(const std::optional<QString>& text);
    const QString& suchtext() const { return m_suchtext; }
    void setSuchtext(const QString& text);
    bool keinePatienten() const;
    QString keinePatientenText() const;
    Liste<PatientZeile>* patienten() const { return m_patienten; }
    PatientZeile* ausgewaehlterPatient() const { return m_ausgewaehlterPatient; }
    void setAusgewaehlterPatient(PatientZeile* zeile);
    QString rezeptueberschrift() const;
    bool keineRezepte() const { return m_rezepte->anzahl() == 0; }
    QString keineRezepteText() const;
    Liste<RezeptZeile>* rezepte() const { return m_rezepte; }
    RezeptZeile* ausgewaehltesRezept() const { return m_ausgewaehltesRezept; }
    void setAusgewaehltesRezept(RezeptZeile* zeile);
    bool hatRezept() const { return m_ausgewaehltesRezept != nullptr; }
    bool kannNeuesRezept() const;
    Liste<Vorschauseite>* seiten() const { return m_seiten; }
    Textliste* versandverlauf() const { return m_versandverlauf; }
    bool laedtPatienten() const { return m_laedtPatienten; }
    bool laedtVorschau() const { return m_laedtVorschau; }

    Befehl* aktualisierenCommand() const { return m_aktualisierenCommand; }
    Befehl* druckenCommand() const { return m_druckenCommand; }
    Befehl* sendenCommand() const { return m_sendenCommand; }
    Befehl* alsNeuesRezeptCommand() const { return m_alsNeuesRezeptCommand; }
    Befehl* inPapierkorbCommand() const { return m_inPapierkorbCommand; }
    Befehl* zuruecklegenCommand() const { return m_zuruecklegenCommand; }

signals:
    void papierkorbChanged();
    void meldungChanged();
    void hatMeldungChanged();
    void suchtextChanged();
    void keinePatientenChanged();
    void keinePatientenTextChanged();
    void ausgewaehlterPatientChanged();
    void rezeptueberschriftChanged();
    void keineRezepteChanged();
    void keineRezepteTextChanged();
    void ausgewaehltesRezeptChanged();
    void hatRezeptChanged();
    void kannNeuesRezeptChanged();
    void laedtPatientenChanged();
    void laedtVorschauChanged();

private:
    struct Patientenladung;
    using DatenbankZeiger = std::shared_ptr<Kern::Datenbank::Datenbank>;
    using Quelle = std::shared_ptr<std::stop_source>;

    QObject* ausgewaehlterPatientObjekt() const { return m_ausgewaehlterPatient; }
    void setAusgewaehlterPatientObjekt(QObject* o) {
        setAusgewaehlterPatient(qobject_cast<PatientZeile*>(o));
    }
    QObject* ausgewaehltesRezeptObjekt() const { return m_ausgewaehltesRezept; }
    void setAusgewaehltesRezeptObjekt(QObject* o) { setAusgewaehltesRezept(qobject_cast<RezeptZeile*>(o)); }
    void setLaedtPatienten(bool wert);
    void setLaedtVorschau(bool wert) {
        setzen(m_laedtVorschau, wert, &RezepteSeiteViewModel::laedtVorschauChanged);
    }

    /// Stops the running patient load or search wait and gives the source of the next one.
    Quelle neuePatientenquelle();
    QFuture<void> patientenAbfragen(Quelle quelle);
    void patientenZeigen(const QFuture<Patientenladung>& ladung);
    void rezepteZeigen(const QFuture<std::vector<Kern::Modell::Rezept>>& ladung,
                       const std::optional<std::string>& gemerkt, bool mitPatient);
    void vorschauZeigen(std::vector<QImage> bilder);
    /// Shows the dialog and lets its view model go once the window has closed; its result.
    QFuture<bool> fenster(DialogViewModel* dialog);
    /// Runs `weiter` on the UI thread with the practice database; nothing without one.
    QFuture<void> mitDatenbank(std::function<QFuture<void>(DatenbankZeiger)> weiter);
    /// Moves the chosen prescription with `aendern` on the thread pool, then reloads the page.
    QFuture<void>
    verschieben(std::function<void(const Kern::Datenbank::Datenbank&, const std::string&)> aendern,
                bool fragen);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    NeuesRezept m_neuesRezept;
    Verlaufsleser m_verlaufsleser;
    Darstellung m_darstellung;

    std::vector<Kern::Modell::Behandler> m_behandler;
    Quelle m_patientenquelle;
    Quelle m_vorschauquelle;
    /// The newest prescription-list load; older ones show nothing.
    std::uint64_t m_listenladung = 0;
    /// Counts what the history shows: a history load adds its lines only while it is still the newest and
    /// no other prescription was chosen since it began.
    std::uint64_t m_verlaufsladung = 0;
    bool m_aktiviert = false;
    QTimer* m_suchpause;

    bool m_papierkorb = false;
    std::optional<QString> m_meldung;
    QString m_suchtext;
    bool m_laedtPatienten = false;
    bool m_laedtVorschau = false;
    Liste<PatientZeile>* m_patienten;
    QPointer<PatientZeile> m_ausgewaehlterPatient;
    Liste<RezeptZeile>* m_rezepte;
    QPointer<RezeptZeile> m_ausgewaehltesRezept;
    Liste<Vorschauseite>* m_seiten;
    Textliste* m_versandverlauf;

    Befehl* m_aktualisierenCommand;
    Befehl* m_druckenCommand;
    Befehl* m_sendenCommand;
    Befehl* m_alsNeuesRezeptCommand;
    Befehl* m_inPapierkorbCommand;
    Befehl* m_zuruecklegenCommand;
};

} // namespace Ordavin::ViewModels
