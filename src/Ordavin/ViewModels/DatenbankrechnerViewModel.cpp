/*
 * Runs the setup of the database machine in two halves. The dialog's Einrichten picks the program
 * source on the UI thread and fills a Lauf, which then works on a worker thread with its own
 * copies and shared pointers. The Lauf downloads if needed, starts the elevated job, stores the
 * access, checks the connection and creates the setup code, in that order. It never touches the
 * dialog directly but posts each change through Zeigen. When the worker ends, the dialog takes in
 * the remaining changes before it leaves the busy state.
 */
#include "DatenbankrechnerViewModel.h"

#include "Fehlertext.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/IDatenbankrechnerStarter.h"
#include "Rueckweg.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>

namespace Ordavin::ViewModels {
namespace {

namespace fs = std::filesystem;
using namespace Kern::Datenbankrechner;

} // namespace

// Without a package the current one is used, and without a client source a plain HttpClient is
// made for each download. An installed server is preselected for shared use, which the user can
// switch off before the run.
DatenbankrechnerViewModel::DatenbankrechnerViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                                     Dialoge::IDialoge& dialoge,
                                                     std::shared_ptr<IDatenbankrechnerStarter> starter,
                                                     std::optional<VorhandenesMongo> vorhanden, bool dienstDa,
                                                     int port, std::optional<MongoPaket> paket,
                                                     HttpClientQuelle httpClient, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_starter(std::move(starter)), m_vorhanden(std::move(vorhanden)), m_dienstDa(dienstDa), m_port(port),
      m_paket(paket.value_or(MongoPaket::Aktuell())),
      m_httpClient(httpClient ? std::move(httpClient) : [] { return HttpClient{}; }),
      m_rechnername(Q(Kern::Plattform::Rechnername())), m_vorhandenesMitbenutzen(m_vorhanden.has_value()),
      m_schritte(new Liste<SchrittEintrag>(this)), m_code(new EinrichtungscodeViewModel(this)) {
    // Errors of the run and of closing go to the dialog's error text, while those of copying and
    // saving go to the code's own message, beside the code they concern.
    const auto fehler = [this](const QString& meldung) { setFehler(meldung); };
    const auto codeMeldung = [this](const QString& meldung) { m_code->setMeldung(meldung); };
    m_einrichtenBefehl = Befehl::async([this] { return Einrichten(); }, fehler, {}, this);
    m_codeKopierenBefehl =
        Befehl::async([this] { return m_code->Kopieren(m_dialoge); }, codeMeldung, {}, this);
    m_codeSpeichernBefehl =
        Befehl::async([this] { return m_code->Speichern(m_dialoge); }, codeMeldung, {}, this);
    m_zumachenBefehl = Befehl::sync([this] { Zumachen(); }, fehler, {}, this);
}

QString DatenbankrechnerViewModel::einleitung() const {
    if (m_dienstDa)
        return QStringLiteral("Auf „") + m_rechnername +
               QStringLiteral(
                   "“ ist die Datenbank von Ordavin schon eingerichtet. Ein neuer Lauf frischt sie "
                   "auf: Port und Zugang bleiben, die übrigen Arbeitsplätze bleiben verbunden. Dieser "
                   "Arbeitsplatz wird danach mit ihr verbunden.");
    return QStringLiteral("Die Rezepte aller Arbeitsplätze liegen dann auf „") + m_rechnername +
           QStringLiteral(
               "“. Der Rechner sollte immer laufen, wenn in der Praxis gearbeitet wird – meist ist es "
               "der Server des Praxissystems.");
}

// The choice follows m_dienstDa alone, as in einleitung: a refresh names three tasks, a first
// setup four promises with the port in the second one.
QStringList DatenbankrechnerViewModel::punkte() const {
    if (m_dienstDa)
        return {QStringLiteral("Datenbankprogramm und Dienst auffrischen"),
                QStringLiteral("Nächtliche Sicherung neu einplanen und einmal ausprobieren"),
                QStringLiteral("Diesen Arbeitsplatz mit der Datenbank verbinden")};
    return {
        QStringLiteral(
            "Die Datenbank läuft als Systemdienst „Ordavin Datenbank“ und startet mit dem Rechner"),
        QStringLiteral("Nur mit Kennwort erreichbar; die Firewall öffnet Port ") + QString::number(m_port) +
            QStringLiteral(" nur im Praxisnetz"),
        QStringLiteral("Jede Nacht um 2:30 Uhr eine Sicherung; die letzten 14 bleiben liegen"),
        QStringLiteral("Danach ist dieser Arbeitsplatz verbunden, und Sie bekommen den Einrichtungscode für "
                       "die übrigen")};
}

// Empty without an installed server. Whether the choice is offered at all is decided by
// hatVorhandenes, which also rules out a refresh.
QString DatenbankrechnerViewModel::vorhandenesText() const {
    if (!m_vorhanden)
        return {};
    return QStringLiteral("Auf diesem Rechner ist MongoDB ") + Q(m_vorhanden->Version) +
           QStringLiteral(" schon installiert. Ihr Programm mitbenutzen (kein Download) - Ordavin bekommt "
                          "trotzdem einen eigenen Dienst, eigene Daten und einen eigenen Port.");
}

QString DatenbankrechnerViewModel::downloadText() const {
    return QStringLiteral("MongoDB ") + Q(m_paket.Version) + QStringLiteral(" wird von ") +
           Q(std::string(MongoAnbieter)) + QStringLiteral(" geladen (") + Q(m_paket.GroesseText()) +
           QStringLiteral(", nur einmal) und vor dem Einrichten an seiner Prüfsumme erkannt.");
}

// Copies the records out of the list entries, in the order shown, so the result stays valid when
// the next run empties the list.
std::vector<SchrittZeile> DatenbankrechnerViewModel::Schritte() const {
    std::vector<SchrittZeile> zeilen;
    for (int i = 0; i < m_schritte->anzahl(); ++i)
        zeilen.push_back(m_schritte->at(i)->satz());
    return zeilen;
}

// The count is kept in its own field so that anzahlSchritte and hatSchritte announce their change.
// Code that adds to or empties m_schritte must update it as well.
void DatenbankrechnerViewModel::SchrittDazu(SchrittZeile zeile) {
    m_schritte->anhaengen(std::make_unique<SchrittEintrag>(std::move(zeile)));
    setzen(m_anzahlSchritte, m_schritte->anzahl(), &DatenbankrechnerViewModel::anzahlSchritteChanged);
}

// The guard matches darfSchliessen. The result is true only after a complete run; a failed or
// never started one closes with false.
void DatenbankrechnerViewModel::Zumachen() {
    if (m_arbeitet)
        return;
    emit schliessen(m_fertig);
}

// What a run needs on the worker thread, and its way back: every change of the dialog is posted to the
// UI thread in the order it happens, and dropped when the dialog is gone.
struct DatenbankrechnerViewModel::Lauf {
    // Checked on the UI thread inside each posted change, not on the worker, because the dialog
    // could vanish between a check here and the change.
    QPointer<DatenbankrechnerViewModel> dialog;
    std::shared_ptr<Arbeitsumgebung> umgebung;
    std::shared_ptr<IDatenbankrechnerStarter> starter;
    MongoPaket paket;
    HttpClient client;
    DatenbankrechnerAuftrag auftrag;
    std::string rechnername;

    // The pointer and the change are moved or copied into the posted call, so it needs nothing of
    // the Lauf when it runs later. Changes must therefore capture by value, never by reference to
    // locals of the worker.
    template <typename F> void Zeigen(F aenderung) const {
        QMetaObject::invokeMethod(Rueckweg(), [dialog = dialog, aenderung = std::move(aenderung)]() mutable {
            if (dialog)
                aenderung(*dialog);
        });
    }
    void Schritt(const QString& text) const {
        Zeigen([text](DatenbankrechnerViewModel& d) { d.setSchritt(text); });
    }
    void SchrittDazu(SchrittZeile zeile) const {
        Zeigen([zeile = std::move(zeile)](DatenbankrechnerViewModel& d) { d.SchrittDazu(zeile); });
    }
    void Fehler(const QString& text) const {
        Zeigen([text](DatenbankrechnerViewModel& d) { d.setFehler(text); });
    }

    // Turns exceptions into error text in the dialog, so the run ends with a message. A
    // DatenbankrechnerFehler already carries a sentence for the user and is shown as it is; other
    // exceptions are wrapped in one that names the cause.
    void Ausfuehren() const {
        try {
            Einrichten();
        } catch (const DatenbankrechnerFehler& fehler) {
            Fehler(QString::fromUtf8(fehler.what()));
        } catch (const std::exception& fehler) {
            Fehler(QStringLiteral("Die Einrichtung brach ab (") + Fehlertext(fehler) +
                   QStringLiteral("). Ein neuer Versuch ist ohne Schaden möglich."));
        }
    }

    // The steps build on each other, and a failure returns before setFertig, so the dialog stays
    // ready for another try. Only a missing practice key is tolerated.
    void Einrichten() const {
        // Only this source downloads and later deletes the file. An installed server's path also
        // stands in Quellpfad and must not be removed.
        const bool geladen = auftrag.Quelle == MongoQuelle::Paket;
        if (geladen) {
            MongoProgramm::Herunterladen(
                client, paket, *auftrag.Quellpfad,
                [this](double anteil) {
                    // The share is turned into percent: 0.25 is shown as 25.
                    Zeigen([anteil](DatenbankrechnerViewModel& d) { d.setProzent(anteil * 100); });
                },
                {});
            // The elevated job reports no share of its work, so the progress display goes once the
            // download is over.
            Zeigen([](DatenbankrechnerViewModel& d) { d.setMitFortschritt(false); });
            SchrittDazu({"MongoDB " + paket.Version + " geladen und geprüft", true, std::nullopt});
        }
        Schritt(QStringLiteral("Das System fragt jetzt nach der Freigabe als Administrator …"));
        // Blocks the worker until the elevated job has ended. Its steps are listed before the
        // result is looked at, so a failed job also shows how far it got.
        const auto ergebnis = starter->Ausfuehren(auftrag, {});
        for (const auto& schritt : ergebnis.Schritte)
            SchrittDazu({schritt.Name, schritt.Ok, schritt.Meldung});
        if (!ergebnis.Ok) {
            // A loaded package stays for the next run.
            Fehler(Q(ergebnis.Fehler.value_or("Die Einrichtung ist nicht fertig geworden.")));
            return;
        }
        // The package has served its purpose after a successful job. The error code keeps a failed
        // deletion from throwing and thereby ending a setup that has worked.
        if (geladen) {
            std::error_code egal;
            fs::remove(*auftrag.Quellpfad, egal);
        }
        Schritt(QStringLiteral("Dieser Arbeitsplatz wird verbunden …"));
        // The access is built from what the job reports, not from the order given to it. This
        // computer's name stands in when the job names no host.
        Kern::Einstellungen::DatenbankZugang zugang;
        zugang.Server = ergebnis.Rechner.value_or(rechnername);
        zugang.Port = ergebnis.Port;
        zugang.Benutzer = ergebnis.Benutzer;
        // The password enters the settings only in protected form; without one the protected field
        // is left at its default.
        if (ergebnis.Kennwort)
            zugang.KennwortGeschuetzt = umgebung->Schutz().Schuetzen(*ergebnis.Kennwort);
        zugang.Datenbankname = "ordavin";
        // Stored before the check, because the database is then asked for from the same
        // environment. If the check fails, the new access stays in the settings.
        umgebung->EinstellungenAendern([&](auto& einstellungen) { einstellungen.Datenbank = zugang; });

        // An empty meldung means success. A missing database object counts as a failure with its
        // own message, so both cases end in the branch below.
        const auto datenbank = umgebung->Datenbank();
        const auto meldung = datenbank ? datenbank->PruefenUndEinrichten({})
                                       : std::optional<std::string>(Arbeitsumgebung::NichtVerbundenMeldung);
        if (meldung) {
            SchrittDazu({"Diesen Arbeitsplatz verbinden", false, meldung});
            Fehler(Q(*meldung));
            return;
        }
        SchrittDazu({"Diesen Arbeitsplatz verbinden", true, std::nullopt});

        // With host PC1, port 5000 and addresses A and B the text first ends in "Port 5000.". The
        // full stop is removed, and the result ends in "Port 5000 (falls der Name nicht gefunden
        // wird: A oder B).". Removing one char is enough because the full stop is a single byte in
        // UTF-8.
        auto erreichbar = "Die übrigen Arbeitsplätze finden die Datenbank unter „" + zugang.Server +
                          "“, Port " + std::to_string(ergebnis.Port) + ".";
        if (!ergebnis.Adressen.empty()) {
            erreichbar.pop_back();
            erreichbar += " (falls der Name nicht gefunden wird: ";
            for (std::size_t i = 0; i < ergebnis.Adressen.size(); ++i)
                erreichbar += (i ? " oder " : "") + ergebnis.Adressen[i];
            erreichbar += ").";
        }
        // Copied because the posted change can run after this function has returned.
        const auto ordner = ergebnis.Sicherungsordner;
        Zeigen([erreichbar = Q(erreichbar), ordner](DatenbankrechnerViewModel& d) {
            d.setErreichbar(erreichbar);
            d.setSicherungsordner(ordner ? std::optional(Q(*ordner)) : std::nullopt);
        });

        // The database already works at this point, so a key problem becomes a hint rather than an
        // error. The setup code is then created without the key.
        bool mitSchluessel = true;
        try {
            umgebung->PraxisschluesselSicherstellen({});
        } catch (const Kern::Sicherheit::PraxisschluesselFehler& fehler) {
            mitSchluessel = false;
            Zeigen([text = QString::fromUtf8(fehler.what())](DatenbankrechnerViewModel& d) {
                d.setHinweis(text);
            });
        }
        // Comes after the key has been ensured, so that the code can carry it.
        const auto code = umgebung->EinrichtungscodeErstellen(mitSchluessel);
        // The last change of a successful run. The code is set before setFertig, so the finished
        // view finds it in place; without a code the text is set to none.
        Zeigen(
            [text = code ? std::optional(Q(code->AlsText())) : std::nullopt](DatenbankrechnerViewModel& d) {
                d.m_code->Setzen(text);
                d.setFertig(true);
            });
    }
};

// Runs on the UI thread up to the start of the worker. A call during a run or after a successful
// one does nothing and returns a finished future.
QFuture<void> DatenbankrechnerViewModel::Einrichten() {
    if (!kannStarten())
        return QtFuture::makeReadyFuture();
    // Message, hint and steps of a failed try are cleared, so the list shows only the new run. The
    // busy flag is set before the worker starts, which blocks a second start and closing.
    setFehler(std::nullopt);
    setHinweis(std::nullopt);
    m_schritte->leeren();
    setzen(m_anzahlSchritte, 0, &DatenbankrechnerViewModel::anzahlSchritteChanged);
    setArbeitet(true);

    // Shared with the worker's lambda, so it lives until the run ends even if the dialog is
    // destroyed. All its fields are filled before the start and only read afterwards.
    auto lauf = std::make_shared<Lauf>();
    lauf->dialog = this;
    lauf->umgebung = m_umgebung;
    lauf->starter = m_starter;
    lauf->paket = m_paket;
    lauf->rechnername = m_rechnername.toStdString();
    lauf->auftrag.Aktion = DatenbankrechnerAktion::Einrichten;
    lauf->auftrag.Port = m_port;
    lauf->auftrag.MitDaten = false;
    // An existing service comes first and keeps its own program, so no path is given and the
    // user's choice does not matter. Next comes an installed server if its use is chosen, and
    // otherwise the package.
    if (m_dienstDa) {
        lauf->auftrag.Quelle = MongoQuelle::Behalten;
    } else if (hatVorhandenes() && m_vorhandenesMitbenutzen) {
        lauf->auftrag.Quelle = MongoQuelle::Vorhanden;
        lauf->auftrag.Quellpfad = m_vorhanden->Programm;
        // Called directly, since this is still the UI thread. The line therefore stands ahead of
        // the job's steps.
        SchrittDazu(
            {"MongoDB " + m_vorhanden->Version + " von diesem Rechner übernehmen", true, std::nullopt});
    } else {
        lauf->auftrag.Quelle = MongoQuelle::Paket;
        // The same path for each run with this package, so a file left by a failed job is found
        // again.
        lauf->auftrag.Quellpfad = (m_umgebung->Arbeitsordner() / "Download" / m_paket.Dateiname()).string();
        lauf->client = m_httpClient();
        setSchritt(QStringLiteral("MongoDB ") + Q(m_paket.Version) + QStringLiteral(" wird geladen …"));
        setMitFortschritt(true);
    }
    return danach(this, QtConcurrent::run([lauf] { lauf->Ausfuehren(); }), [this] {
        // The run's changes were posted before its end; they are shown first, in their order.
        QCoreApplication::sendPostedEvents(Rueckweg());
        // Only now can the dialog be closed. After success m_fertig is already true, so
        // kannStarten stays false; after a failure it turns true again.
        setArbeitet(false);
        setMitFortschritt(false);
        setSchritt(std::nullopt);
    });
}

} // namespace Ordavin::ViewModels
