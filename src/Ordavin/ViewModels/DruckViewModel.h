#pragma once

#include "Befehl.h"
#include "DialogViewModel.h"
#include "DruckerZeile.h"
#include "FachEintrag.h"
#include "Objektliste.h"
#include "VorlageEintrag.h"

#include <Ordavin.Kern/Ablaeufe/Ablauffehler.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/Druckweg.h>
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// The print dialog of one prescription: a page preview, the template, printer, tray and number of
/// copies, printing and saving as PDF. Printer and tray of the last print are remembered for this
/// workstation. Slow work (printer and tray queries, rendering, printing) runs on the thread pool;
/// only the newest preview and only the trays of the printer still chosen are shown.
class DruckViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString untertitel READ untertitel NOTIFY untertitelChanged FINAL)
    Q_PROPERTY(double vorschaubreite READ vorschaubreite NOTIFY vorschaubreiteChanged FINAL)
    Q_PROPERTY(QVariantList seiten READ seitenWert NOTIFY seitenChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* vorlagen READ vorlagen CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* druckerliste READ druckerliste CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* faecher READ faecher CONSTANT FINAL)
    Q_PROPERTY(bool hatVorlagen READ hatVorlagen NOTIFY hatVorlagenChanged FINAL)
    Q_PROPERTY(QObject* ausgewaehlteVorlage READ ausgewaehlteVorlageObjekt WRITE setAusgewaehlteVorlageObjekt
                   NOTIFY ausgewaehlteVorlageChanged FINAL)
    Q_PROPERTY(QObject* ausgewaehlterDrucker READ ausgewaehlterDruckerObjekt WRITE
                   setAusgewaehlterDruckerObjekt NOTIFY ausgewaehlterDruckerChanged FINAL)
    Q_PROPERTY(QObject* ausgewaehltesFach READ ausgewaehltesFachObjekt WRITE setAusgewaehltesFachObjekt NOTIFY
                   ausgewaehltesFachChanged FINAL)
    Q_PROPERTY(QString druckerhinweis READ druckerhinweisText NOTIFY druckerhinweisChanged FINAL)
    Q_PROPERTY(bool hatDruckerhinweis READ hatDruckerhinweis NOTIFY hatDruckerhinweisChanged FINAL)
    /// Names the characters of the prescription that no font of this machine has; empty when all have one.
    Q_PROPERTY(QString schriftwarnung READ schriftwarnung NOTIFY schriftwarnungChanged FINAL)
    /// A number, or undefined while the field is empty.
    Q_PROPERTY(QVariant exemplare READ exemplareWert WRITE setExemplareWert NOTIFY exemplareChanged FINAL)
    Q_PROPERTY(bool laedtVorschau READ laedtVorschau NOTIFY laedtVorschauChanged FINAL)
    Q_PROPERTY(bool laedtDrucker READ laedtDrucker NOTIFY laedtDruckerChanged FINAL)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY arbeitetChanged FINAL)
    Q_PROPERTY(bool kannDrucken READ kannDrucken NOTIFY kannDruckenChanged FINAL)
    Q_PROPERTY(QString vorsatz READ vorsatz CONSTANT FINAL)
    Q_PROPERTY(QString erklaerung READ erklaerung CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* druckenCommand READ druckenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* alsPdfSpeichernCommand READ alsPdfSpeichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

public:
    /// Yields the prescription to print (the editor saves it first), or none to stop quietly.
    using Vorbereitung = std::function<QFuture<std::optional<Kern::Modell::Rezept>>()>;
    /// Renders the preview pages of a prescription with a template; runs on the thread pool.
    using Darstellung = std::function<std::vector<QImage>(const Kern::Modell::Rezept&,
                                                          const std::optional<Kern::Modell::Behandler>&,
                                                          const Kern::Druck::Druckvorlage&)>;

    static constexpr int VorschauDpi = 110;

    DruckViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Modell::Rezept rezept,
                   std::optional<Kern::Modell::Behandler> behandler, Vorbereitung vorbereiten,
                   Dialoge::IDialoge& dialoge, bool mitSpeichern, QObject* parent = nullptr);

    /// The pages as the dialog shows them: the document rendered to PNG at 110 dpi and decoded.
    static std::vector<QImage> Vorschaubilder(const Kern::Modell::Rezept& rezept,
                                              const std::optional<Kern::Modell::Behandler>& behandler,
                                              const Kern::Druck::Druckvorlage& vorlage);
    /// Replaces the render step (tests count, hold or fail renders through it).
    void DarstellungSetzen(Darstellung darstellung) { m_darstellung = std::move(darstellung); }

    QString titel() const override;
    double breite() const override { return 1000; }
    std::optional<double> hoehe() const override { return 760; }
    QFuture<void> laden() override;
    bool darfSchliessen() const override { return !m_arbeitet; }

    QString untertitel() const;
    double vorschaubreite() const { return m_vorlage.Querformat() ? 600 : 390; }
    const std::vector<QImage>& seiten() const { return m_seiten; }
    QVariantList seitenWert() const;
    Liste<VorlageZeile>* vorlagen() const { return m_vorlagen; }
    Liste<DruckerZeile>* druckerliste() const { return m_druckerliste; }
    Liste<FachZeile>* faecher() const { return m_faecher; }
    bool hatVorlagen() const { return m_vorlagen->anzahl() > 1; }

    VorlageZeile* ausgewaehlteVorlage() const { return m_ausgewaehlteVorlage; }
    void setAusgewaehlteVorlage(VorlageZeile* zeile);
    DruckerZeile* ausgewaehlterDrucker() const { return m_ausgewaehlterDrucker; }
    void setAusgewaehlterDrucker(DruckerZeile* zeile);
    FachZeile* ausgewaehltesFach() const { return m_ausgewaehltesFach; }
    void setAusgewaehltesFach(FachZeile* zeile);

    const std::optional<QString>& druckerhinweis() const { return m_druckerhinweis; }
    QString druckerhinweisText() const { return m_druckerhinweis.value_or(QString()); }
    bool hatDruckerhinweis() const { return m_druckerhinweis.has_value(); }
    const QString& schriftwarnung() const { return m_schriftwarnung; }
    const std::optional<double>& exemplare() const { return m_exemplare; }
    void setExemplare(std::optional<double> wert);
    bool laedtVorschau() const { return m_laedtVorschau; }
    bool laedtDrucker() const { return m_laedtDrucker; }
    bool arbeitet() const { return m_arbeitet; }
    bool kannDrucken() const { return !m_arbeitet && m_ausgewaehlterDrucker; }
    QString vorsatz() const;
    QString erklaerung() const;
    /// The template that preview, print and PDF use now.
    const Kern::Druck::Druckvorlage& vorlage() const { return m_vorlage; }

    Befehl* druckenCommand() const { return m_druckenCommand; }
    Befehl* alsPdfSpeichernCommand() const { return m_alsPdfSpeichernCommand; }
    Befehl* abbrechenCommand() const { return m_abbrechenCommand; }

    /// Copies as printed: none counts as 1, then limited to 1..9, then the fraction dropped.
    static int Exemplarzahl(const std::optional<double>& wert);

signals:
    void untertitelChanged();
    void vorschaubreiteChanged();
    void seitenChanged();
    void hatVorlagenChanged();
    void ausgewaehlteVorlageChanged();
    void ausgewaehlterDruckerChanged();
    void ausgewaehltesFachChanged();
    void druckerhinweisChanged();
    void hatDruckerhinweisChanged();
    void schriftwarnungChanged();
    void exemplareChanged();
    void laedtVorschauChanged();
    void laedtDruckerChanged();
    void arbeitetChanged();
    void kannDruckenChanged();

private:
    QObject* ausgewaehlteVorlageObjekt() const { return m_ausgewaehlteVorlage; }
    void setAusgewaehlteVorlageObjekt(QObject* o) { setAusgewaehlteVorlage(qobject_cast<VorlageZeile*>(o)); }
    QObject* ausgewaehlterDruckerObjekt() const { return m_ausgewaehlterDrucker; }
    void setAusgewaehlterDruckerObjekt(QObject* o) {
        setAusgewaehlterDrucker(qobject_cast<DruckerZeile*>(o));
    }
    QObject* ausgewaehltesFachObjekt() const { return m_ausgewaehltesFach; }
    void setAusgewaehltesFachObjekt(QObject* o) { setAusgewaehltesFach(qobject_cast<FachZeile*>(o)); }
    QVariant exemplareWert() const;
    void setExemplareWert(const QVariant& wert);

    /// Starts a preview; the future ends once it has been shown or dropped.
    QFuture<void> vorschau();
    void vorschauZeigen(int nummer, QFuture<std::vector<QImage>> ergebnis);
    void vorlageGewechselt();
    void faecherLaden();
    void formatPruefen();
    void druckerEintragen(QFuture<std::vector<Kern::Druck::Drucker>> abfrage, std::exception_ptr startfehler);
    void vorlagenFuellen(Kern::Druck::Druckvorlage vorlage);
    QFuture<void> drucken();
    QFuture<void> alsPdfSpeichern();
    /// The end of a print or PDF run: awaits `vorbereiten`, runs `arbeit` with the prescription on the
    /// thread pool, then `erfolg` and closes with true. A failure goes to `scheitern`; no prescription
    /// ends quietly. `Arbeitet` is false again when the future ends, in every case.
    /// The work of a command on the thread pool with the prepared prescription; its failure as a value.
    using Arbeit = std::function<std::optional<Kern::Ablaeufe::Ablauffehler>(const Kern::Modell::Rezept&)>;
    QFuture<void>
    mitVorbereitetemRezept(Arbeit arbeit,
                           std::function<Kern::Ablaeufe::Ablauffehler(std::exception_ptr)> scheitern,
                           std::function<void()> erfolg);
    void merken(const std::string& drucker, const std::optional<std::string>& fach);
    void setDruckerhinweis(std::optional<QString> hinweis);
    void setLaedtVorschau(bool wert) { setzen(m_laedtVorschau, wert, &DruckViewModel::laedtVorschauChanged); }
    void setLaedtDrucker(bool wert) { setzen(m_laedtDrucker, wert, &DruckViewModel::laedtDruckerChanged); }
    void setArbeitet(bool wert);
    void setSeiten(std::vector<QImage> seiten);
    /// The text of a failed print or PDF: the print failure's message, else `sonst` around the cause.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    const Kern::Modell::Rezept m_rezept;
    const std::optional<Kern::Modell::Behandler> m_behandler;
    Vorbereitung m_vorbereiten;
    Dialoge::IDialoge& m_dialoge;
    const bool m_mitSpeichern;
    Darstellung m_darstellung;

    Kern::Druck::Druckvorlage m_vorlage;
    std::optional<Kern::Druck::Druckerfaehigkeiten> m_faehigkeiten;
    std::vector<QImage> m_seiten;
    Liste<VorlageZeile>* m_vorlagen;
    Liste<DruckerZeile>* m_druckerliste;
    Liste<FachZeile>* m_faecher;
    QPointer<VorlageZeile> m_ausgewaehlteVorlage;
    QPointer<DruckerZeile> m_ausgewaehlterDrucker;
    QPointer<FachZeile> m_ausgewaehltesFach;
    std::optional<QString> m_druckerhinweis;
    QString m_schriftwarnung;
    std::optional<double> m_exemplare = 1;
    bool m_laedtVorschau = true;
    bool m_laedtDrucker = true;
    bool m_arbeitet = false;
    int m_vorschauNummer = 0;
    bool m_laedtVorlage = false;

    Befehl* m_druckenCommand;
    Befehl* m_alsPdfSpeichernCommand;
    Befehl* m_abbrechenCommand;
};

} // namespace Ordavin::ViewModels
