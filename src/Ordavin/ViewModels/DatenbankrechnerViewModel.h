/*
 * Holds the state of the setup dialog and offers it to QML as properties, with commands for
 * starting, closing and handling the code. Two flags steer the view: m_arbeitet during a run and
 * m_fertig after a successful one. Together they decide whether a run may start, whether the
 * dialog may close and which parts are visible. State changes go through private setters that also
 * name the signals of derived properties. The worker part, Lauf, uses these setters too, but only
 * by way of the UI thread.
 */
#pragma once

#include "Befehl.h"
#include "DialogViewModel.h"
#include "EinrichtungscodeViewModel.h"
#include "Objektliste.h"
#include "SchrittZeile.h"

#include <Ordavin.Kern/Datenbankrechner/MongoPaket.h>
#include <Ordavin.Kern/Datenbankrechner/MongoProgramm.h>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
class IDatenbankrechnerStarter;
} // namespace Ordavin
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::Tests {
struct Ansichtszustand;
}

namespace Ordavin::ViewModels {

/// The dialog that makes this computer the practice's database machine, or refreshes it: it gets the
/// server program (loads the pinned package, takes an installed server, or keeps the service's own),
/// hands the job to the elevated run and lists its steps, then connects this workstation, makes sure of
/// the practice key and shows where the others find the database and their setup code.
class DatenbankrechnerViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString einleitung READ einleitung CONSTANT FINAL)
    Q_PROPERTY(QStringList punkte READ punkte CONSTANT FINAL)
    Q_PROPERTY(QString vorhandenesText READ vorhandenesText CONSTANT FINAL)
    Q_PROPERTY(QString downloadText READ downloadText CONSTANT FINAL)
    Q_PROPERTY(bool hatVorhandenes READ hatVorhandenes CONSTANT FINAL)
    Q_PROPERTY(bool vorhandenesMitbenutzen READ vorhandenesMitbenutzen WRITE setVorhandenesMitbenutzen NOTIFY
                   vorhandenesMitbenutzenChanged FINAL)
    Q_PROPERTY(bool zeigtDownload READ zeigtDownload NOTIFY fertigChanged FINAL)
    Q_PROPERTY(bool zeigtVorbereitung READ zeigtVorbereitung NOTIFY fertigChanged FINAL)
    Q_PROPERTY(bool kannStarten READ kannStarten NOTIFY kannStartenChanged FINAL)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY arbeitetChanged FINAL)
    Q_PROPERTY(bool fertig READ fertig NOTIFY fertigChanged FINAL)
    Q_PROPERTY(QString schritt READ schritt NOTIFY schrittChanged FINAL)
    Q_PROPERTY(bool hatSchritt READ hatSchritt NOTIFY schrittChanged FINAL)
    Q_PROPERTY(bool mitFortschritt READ mitFortschritt NOTIFY mitFortschrittChanged FINAL)
    Q_PROPERTY(double prozent READ prozent NOTIFY prozentChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* schritte READ schritte CONSTANT FINAL)
    Q_PROPERTY(int anzahlSchritte READ anzahlSchritte NOTIFY anzahlSchritteChanged FINAL)
    Q_PROPERTY(bool hatSchritte READ hatSchritte NOTIFY anzahlSchritteChanged FINAL)
    Q_PROPERTY(QString erreichbar READ erreichbar NOTIFY erreichbarChanged FINAL)
    Q_PROPERTY(QString sicherungsordner READ sicherungsordner NOTIFY sicherungsordnerChanged FINAL)
    Q_PROPERTY(QString hinweis READ hinweis NOTIFY hinweisChanged FINAL)
    Q_PROPERTY(bool hatHinweis READ hatHinweis NOTIFY hinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::EinrichtungscodeViewModel* code READ code CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* einrichtenCommand READ einrichtenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeKopierenCommand READ codeKopierenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeSpeichernCommand READ codeSpeichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* zumachenCommand READ zumachenCommand CONSTANT FINAL)

public:
    /// Gives the HTTP client of one download.
    using HttpClientQuelle = std::function<Kern::Datenbankrechner::HttpClient()>;

    // The dialogs are held by reference and must outlive this object, while environment and
    // starter are shared because a run can outlast the dialog. `vorhanden` and `dienstDa` describe
    // the computer when the dialog opens and are not looked up again.
    DatenbankrechnerViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                              std::shared_ptr<IDatenbankrechnerStarter> starter,
                              std::optional<Kern::Datenbankrechner::VorhandenesMongo> vorhanden,
                              bool dienstDa, int port,
                              std::optional<Kern::Datenbankrechner::MongoPaket> paket = std::nullopt,
                              HttpClientQuelle httpClient = {}, QObject* parent = nullptr);

    QString titel() const override { return QStringLiteral("Diesen Rechner zur Datenbank machen"); }
    double breite() const override { return 720; }
    // Follows the busy flag, so setArbeitet must announce darfSchliessenChanged as well.
    bool darfSchliessen() const override { return !m_arbeitet; }

    QString einleitung() const;
    QStringList punkte() const;
    QString vorhandenesText() const;
    QString downloadText() const;
    // A running service of our own rules out the choice: with an installed server and m_dienstDa
    // true this is false, and the run keeps the service's program.
    bool hatVorhandenes() const { return m_vorhanden.has_value() && !m_dienstDa; }
    bool vorhandenesMitbenutzen() const { return m_vorhandenesMitbenutzen; }
    // Read once when a run starts; a change during the run takes effect only in the next one.
    void setVorhandenesMitbenutzen(bool wert) {
        setzen(m_vorhandenesMitbenutzen, wert, &DatenbankrechnerViewModel::vorhandenesMitbenutzenChanged);
    }
    // Depends on m_dienstDa, which is fixed at construction, and on m_fertig, so fertigChanged is
    // enough as its signal. It does not follow the choice of an installed server.
    bool zeigtDownload() const { return !m_dienstDa && !m_fertig; }
    bool zeigtVorbereitung() const { return !m_fertig; }
    // Einrichten checks this itself too, so a call that bypasses the button cannot start a second
    // run.
    bool kannStarten() const { return !m_arbeitet && !m_fertig; }
    bool arbeitet() const { return m_arbeitet; }
    bool fertig() const { return m_fertig; }
    // QML gets an empty text when there is no step; hatSchritt tells that apart from a step with
    // empty text.
    QString schritt() const { return m_schritt.value_or(QString()); }
    bool hatSchritt() const { return m_schritt.has_value(); }
    bool mitFortschritt() const { return m_mitFortschritt; }
    double prozent() const { return m_prozent; }
    Objektliste* schritte() const { return m_schritte; }
    /// The steps shown, as records.
    std::vector<SchrittZeile> Schritte() const;
    int anzahlSchritte() const { return m_anzahlSchritte; }
    // Uses the counted field rather than the list, so its value and anzahlSchritteChanged belong
    // together.
    bool hatSchritte() const { return m_anzahlSchritte > 0; }
    // The capitalised getters give C++ callers the optional itself, while the lower-case ones turn
    // a missing value into empty text for QML.
    const std::optional<QString>& Erreichbar() const { return m_erreichbar; }
    QString erreichbar() const { return m_erreichbar.value_or(QString()); }
    const std::optional<QString>& Sicherungsordner() const { return m_sicherungsordner; }
    QString sicherungsordner() const { return m_sicherungsordner.value_or(QString()); }
    QString hinweis() const { return m_hinweis.value_or(QString()); }
    bool hatHinweis() const { return m_hinweis.has_value(); }
    EinrichtungscodeViewModel* code() const { return m_code; }
    Befehl* einrichtenCommand() const { return m_einrichtenBefehl; }
    Befehl* codeKopierenCommand() const { return m_codeKopierenBefehl; }
    Befehl* codeSpeichernCommand() const { return m_codeSpeichernBefehl; }
    Befehl* zumachenCommand() const { return m_zumachenBefehl; }

    /// One run; its future ends when the dialog shows the outcome.
    QFuture<void> Einrichten();
    /// Closes the dialog with `fertig` as its result; nothing while a run is in progress.
    void Zumachen();

signals:
    void vorhandenesMitbenutzenChanged();
    // Announced by both setArbeitet and setFertig, because kannStarten is made from both flags.
    void kannStartenChanged();
    void arbeitetChanged();
    void fertigChanged();
    void schrittChanged();
    void mitFortschrittChanged();
    void prozentChanged();
    void anzahlSchritteChanged();
    void erreichbarChanged();
    void sicherungsordnerChanged();
    void hinweisChanged();

private:
    // The view tests bring it into states that only the database or a long run would reach.
    friend struct Ordavin::Tests::Ansichtszustand;

    // Nested so that it can reach the private setters. Its definition stays in the source file,
    // which keeps the worker's needs out of this header.
    struct Lauf;

    // Three properties hang on this flag. Leaving out one of the signals would leave the close or
    // start button in its old state.
    void setArbeitet(bool wert) {
        setzen(m_arbeitet, wert, &DatenbankrechnerViewModel::arbeitetChanged,
               &DatenbankrechnerViewModel::darfSchliessenChanged,
               &DatenbankrechnerViewModel::kannStartenChanged);
    }
    // fertigChanged also serves zeigtDownload and zeigtVorbereitung, so these need no signal of
    // their own here.
    void setFertig(bool wert) {
        setzen(m_fertig, wert, &DatenbankrechnerViewModel::fertigChanged,
               &DatenbankrechnerViewModel::kannStartenChanged);
    }
    void setSchritt(const std::optional<QString>& wert) {
        setzen(m_schritt, wert, &DatenbankrechnerViewModel::schrittChanged);
    }
    void setMitFortschritt(bool wert) {
        setzen(m_mitFortschritt, wert, &DatenbankrechnerViewModel::mitFortschrittChanged);
    }
    // Takes percent, not a share; the caller multiplies by 100.
    void setProzent(double wert) { setzen(m_prozent, wert, &DatenbankrechnerViewModel::prozentChanged); }
    void setErreichbar(const std::optional<QString>& wert) {
        setzen(m_erreichbar, wert, &DatenbankrechnerViewModel::erreichbarChanged);
    }
    // None when the job reported no backup folder.
    void setSicherungsordner(const std::optional<QString>& wert) {
        setzen(m_sicherungsordner, wert, &DatenbankrechnerViewModel::sicherungsordnerChanged);
    }
    void setHinweis(const std::optional<QString>& wert) {
        setzen(m_hinweis, wert, &DatenbankrechnerViewModel::hinweisChanged);
    }
    // For the UI thread only. The worker goes through the method of the same name in Lauf, which
    // posts to this one.
    void SchrittDazu(SchrittZeile zeile);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    std::shared_ptr<IDatenbankrechnerStarter> m_starter;
    // Must stay declared before m_vorhandenesMitbenutzen, whose initial value is read from this
    // member after the parameter has been moved into it.
    std::optional<Kern::Datenbankrechner::VorhandenesMongo> m_vorhanden;
    bool m_dienstDa;
    // The port asked for in the job. The access and the text for the other workstations use the
    // port the job reports back.
    int m_port;
    Kern::Datenbankrechner::MongoPaket m_paket;
    // Never empty after construction, so a run can call it without a check.
    HttpClientQuelle m_httpClient;
    QString m_rechnername;

    bool m_vorhandenesMitbenutzen;
    // True from the start of a run until its posted changes have been shown, not just until the
    // worker ends.
    bool m_arbeitet = false;
    // Set by the last change of a successful run and not reset by a later one, since none can
    // start.
    bool m_fertig = false;
    std::optional<QString> m_schritt;
    bool m_mitFortschritt = false;
    double m_prozent = 0;
    // Child of this object, so Qt deletes it with the dialog; the pointer stays the same for the
    // dialog's life, and a new run only empties the list.
    Liste<SchrittEintrag>* m_schritte;
    // Mirrors the length of m_schritte and is updated together with it.
    int m_anzahlSchritte = 0;
    std::optional<QString> m_erreichbar;
    std::optional<QString> m_sicherungsordner;
    // Holds the reason why the practice key could not be ensured; the run still counts as finished
    // then.
    std::optional<QString> m_hinweis;
    // Exists from the start without a code, so QML can bind to it at once; the run fills in its
    // text at the end.
    EinrichtungscodeViewModel* m_code;
    Befehl* m_einrichtenBefehl;
    Befehl* m_codeKopierenBefehl;
    Befehl* m_codeSpeichernBefehl;
    Befehl* m_zumachenBefehl;
};

} // namespace Ordavin::ViewModels
