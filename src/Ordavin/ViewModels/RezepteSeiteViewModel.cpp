/*
 * Runs the page that searches patients, lists their prescriptions or the recycle bin, and previews
 * the chosen one with its send history. Control passes down a chain: the patient query settles the
 * patient row, a new row loads the prescriptions, and a new prescription renders the preview and
 * then reads the history. Reading and rendering happen on the thread pool, and the results are
 * shown in continuations. Newer requests overtake older ones, so patients and preview carry stop
 * sources, prescriptions and history running numbers, and an outdated result is dropped. Moving a
 * prescription ends with a reload of the chain.
 */
#include "RezepteSeiteViewModel.h"

#include "BehandlerViewModel.h"
#include "Datenbankhinweise.h"
#include "DruckViewModel.h"
#include "Druckfehlertext.h"
#include "Fehlertext.h"
#include "Fortsetzung.h"
#include "MitDatenbank.h"
#include "Nachrangig.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Ortszeit.h"
#include "SendenViewModel.h"

#include <Ordavin.Kern/Ablaeufe/RezeptDrucken.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/GermanFormat.h>

namespace Ordavin::ViewModels {

using Kern::Datenbank::Datenbank;
using Kern::Datenbank::PatientEintrag;
using Kern::Modell::Rezept;
using Kern::Modell::Versandeintrag;
using Kern::Modell::VersandStatus;
using BehandlerSatz = Kern::Modell::Behandler;

namespace {

// The sentence stays open at the bracket: the cause is put behind it, then the closing words.
const QString Ladefehler = QStringLiteral("Die Rezepte ließen sich nicht laden (");

/// The words for a failure in brackets: the cause behind the thread pool's wrapping.
QString Grund(std::exception_ptr fehler) {
    fehler = Ursache(fehler);
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        return Fehlertext(e);
    } catch (...) {
        return Befehl::meldungAus(fehler);
    }
}

QString Datenbankfehler(const QString& anfang, const QString& grund) {
    return anfang + grund + QString::fromUtf8(DatenbankPruefen);
}

// A failed entry without a stored reason ends after the colon; value_or keeps the missing text
// from being read.
QString Verlaufszeile(const Versandeintrag& eintrag) {
    const auto zeit = Ortszeit(eintrag.Zeit);
    if (eintrag.Status == VersandStatus::Gesendet)
        return QString::fromStdString(zeit + " Uhr gesendet an " + eintrag.Empfaenger);
    return QString::fromStdString(zeit + " Uhr nicht gesendet an " + eintrag.Empfaenger + ": " +
                                  eintrag.Fehler.value_or(std::string()));
}

} // namespace

/// What a patient load read on the thread pool.
struct RezepteSeiteViewModel::Patientenladung {
    // Tells a missing database from a search that found nobody; the patient list is empty in both
    // cases.
    bool ohneDatenbank = false;
    // No value means the practitioners were not asked for. An empty list means they were read and
    // there are none.
    std::optional<std::vector<BehandlerSatz>> behandler;
    std::vector<PatientEintrag> patienten;
};

// The history reader and the page renderer are kept as callable members. The pool jobs take copies
// of them, so a running job does not reach back into the page.
RezepteSeiteViewModel::RezepteSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                             Dialoge::IDialoge& dialoge, NeuesRezept neuesRezept,
                                             QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_neuesRezept(std::move(neuesRezept)), m_verlaufsleser([](const Datenbank& db, const std::string& id) {
          return db.Versand().FuerRezept(id, {});
      }),
      m_darstellung(&RezepteSeiteViewModel::Vorschaubilder), m_suchpause(new QTimer(this)),
      m_patienten(new Liste<PatientZeile>(this)), m_rezepte(new Liste<RezeptZeile>(this)),
      m_seiten(new Liste<Vorschauseite>(this)), m_versandverlauf(new Textliste(this)) {
    // Single shot, and restarted by setSuchtext: three letters typed quickly restart the wait
    // twice and lead to one query.
    m_suchpause->setSingleShot(true);
    m_suchpause->setInterval(Suchpause);
    // Uses the source that the last keystroke made. That keystroke has already stopped the query
    // before it, so no new source is needed here.
    connect(m_suchpause, &QTimer::timeout, this, [this] { (void)patientenAbfragen(m_patientenquelle); });

    // Each failure of a command says on the page what did not happen; the lists show what is.
    const auto meldung = [this](QString anfang, bool datenbank) {
        // The opening words are moved into the handler, because it is called long after the
        // constructor has returned.
        return [this, anfang = std::move(anfang), datenbank](const QString& grund) {
            setMeldung(datenbank ? Datenbankfehler(anfang, grund) : anfang + grund + QStringLiteral(")."));
        };
    };
    const auto befehl = [&](QFuture<void> (RezepteSeiteViewModel::*methode)(), Befehl::Fehlerziel ziel) {
        return Befehl::async([this, methode] { return (this->*methode)(); }, std::move(ziel), {}, this);
    };
    m_aktualisierenCommand = befehl(&RezepteSeiteViewModel::Aktualisieren, meldung(Ladefehler, true));
    m_druckenCommand = befehl(&RezepteSeiteViewModel::Drucken,
                              meldung(QStringLiteral("Das Rezept ließ sich nicht drucken ("), false));
    m_sendenCommand = befehl(&RezepteSeiteViewModel::Senden,
                             meldung(QStringLiteral("Das Rezept ließ sich nicht senden ("), false));
    m_alsNeuesRezeptCommand =
        Befehl::sync([this] { AlsNeuesRezept(); },
                     meldung(QStringLiteral("Das neue Rezept ließ sich nicht öffnen ("), false), {}, this);
    m_inPapierkorbCommand =
        befehl(&RezepteSeiteViewModel::InPapierkorb,
               meldung(QStringLiteral("Das Rezept ließ sich nicht in den Papierkorb legen ("), true));
    m_zuruecklegenCommand = befehl(&RezepteSeiteViewModel::Zuruecklegen,
                                   meldung(QStringLiteral("Das Rezept ließ sich nicht zurücklegen ("), true));
}

// The prescription and history reads have no token and run to their end. Their jobs hold the
// environment themselves and do not need the page.
RezepteSeiteViewModel::~RezepteSeiteViewModel() {
    // Work still running on the thread pool stops at its next look at the token.
    if (m_patientenquelle)
        m_patientenquelle->request_stop();
    if (m_vorschauquelle)
        m_vorschauquelle->request_stop();
}

// ---- derived members ----

bool RezepteSeiteViewModel::keinePatienten() const {
    // An empty list says something only after a load that ended without a message. During a load
    // or under an error, the hint that there are no patients would be wrong.
    return !m_laedtPatienten && !m_meldung && m_patienten->anzahl() == 0;
}

QString RezepteSeiteViewModel::keinePatientenText() const {
    // Blanks alone count as no search, the same rule that patientenAbfragen uses for its filter.
    const auto gesucht = m_suchtext.trimmed();
    if (gesucht.isEmpty())
        return QStringLiteral("Noch keine Patienten. Sie erscheinen hier, sobald das erste Rezept aus dem "
                              "Praxissystem gespeichert ist.");
    return QStringLiteral("Kein Patient zu „") + gesucht +
           QStringLiteral("“. Gesucht wird nach Name, früherem Namen, Geburtsdatum und Nummer.");
}

QString RezepteSeiteViewModel::rezeptueberschrift() const {
    if (m_papierkorb)
        return QStringLiteral("Papierkorb");
    if (m_ausgewaehlterPatient)
        return QStringLiteral("Rezepte von ") + m_ausgewaehlterPatient->name();
    return QStringLiteral("Rezepte des Patienten");
}

QString RezepteSeiteViewModel::keineRezepteText() const {
    return m_papierkorb
               ? QStringLiteral("Der Papierkorb ist leer.")
               : QStringLiteral("Wählen Sie links einen Patienten. Seine Rezepte stehen dann hier, das "
                                "neueste zuerst.");
}

// AlsNeuesRezept relies on this test before it calls the callback, which may be unset.
bool RezepteSeiteViewModel::kannNeuesRezept() const {
    return m_ausgewaehltesRezept && !m_papierkorb && m_neuesRezept;
}

// Searches the practitioners already in memory and reads no database. Until a patient load has
// brought them, the answer is none.
std::optional<BehandlerSatz> RezepteSeiteViewModel::Behandler(const Rezept& rezept) const {
    if (!rezept.BehandlerId)
        return std::nullopt;
    for (const auto& behandler : m_behandler)
        if (behandler.Id == rezept.BehandlerId)
            return behandler;
    return std::nullopt;
}

// ---- stored members ----

void RezepteSeiteViewModel::setPapierkorb(bool wert) {
    if (m_papierkorb == wert)
        return;
    // Changed before the load starts, because RezepteLaden reads it to choose between the recycle
    // bin and the patient's prescriptions.
    m_papierkorb = wert;
    // The list of the new view is on its way before anyone hears of the switch.
    (void)RezepteLaden();
    emit papierkorbChanged();
    emit kannNeuesRezeptChanged();
    emit rezeptueberschriftChanged();
    emit keineRezepteTextChanged();
}

void RezepteSeiteViewModel::setMeldung(const std::optional<QString>& text) {
    // keinePatienten is worked out from the message and the busy flag, so both setters send its
    // signal along with their own.
    setzen(m_meldung, text, &RezepteSeiteViewModel::meldungChanged, &RezepteSeiteViewModel::hatMeldungChanged,
           &RezepteSeiteViewModel::keinePatientenChanged);
}

void RezepteSeiteViewModel::setLaedtPatienten(bool wert) {
    setzen(m_laedtPatienten, wert, &RezepteSeiteViewModel::laedtPatientenChanged,
           &RezepteSeiteViewModel::keinePatientenChanged);
}

void RezepteSeiteViewModel::setSuchtext(const QString& text) {
    // An unchanged text returns before the running query is stopped; setting the same text again
    // costs no answer.
    if (!setzen(m_suchtext, text, &RezepteSeiteViewModel::suchtextChanged,
                &RezepteSeiteViewModel::keinePatientenTextChanged))
        return;
    // Each keystroke stops what the one before started and waits anew: only the last one asks.
    neuePatientenquelle();
    m_suchpause->start();
}

// Compares rows, not patients. After a reload the same patient stands in a new row, counts as a
// change and has the prescriptions read again. Null means that nobody is chosen.
void RezepteSeiteViewModel::setAusgewaehlterPatient(PatientZeile* zeile) {
    if (m_ausgewaehlterPatient == zeile)
        return;
    m_ausgewaehlterPatient = zeile;
    emit ausgewaehlterPatientChanged();
    emit rezeptueberschriftChanged();
    // The recycle bin holds every patient's prescriptions; the choice of patient does not change it.
    if (!m_papierkorb)
        (void)RezepteLaden();
}

// The preview gets a copy of the record, so it does not depend on the row, which the next reload
// replaces. A null row clears pages and history.
void RezepteSeiteViewModel::setAusgewaehltesRezept(RezeptZeile* zeile) {
    if (m_ausgewaehltesRezept == zeile)
        return;
    m_ausgewaehltesRezept = zeile;
    emit ausgewaehltesRezeptChanged();
    emit hatRezeptChanged();
    emit kannNeuesRezeptChanged();
    (void)VorschauLaden(zeile ? std::optional(zeile->Rezept()) : std::nullopt);
}

// ---- activation and the patient list ----

QFuture<void> RezepteSeiteViewModel::Aktivieren() {
    if (m_aktiviert)
        return Fertig();
    // Set before the wait begins, so a second call in the meantime does not start a second load.
    m_aktiviert = true;
    // The page is drawn first; the query waits for the events already queued.
    return danach(this, Nachrangig(), [this] { return PatientenLaden(); });
}

// Stops the query before and returns the source for the next one. A continuation keeps its own
// source and can tell from it whether it has been overtaken.
RezepteSeiteViewModel::Quelle RezepteSeiteViewModel::neuePatientenquelle() {
    if (m_patientenquelle)
        m_patientenquelle->request_stop();
    m_patientenquelle = std::make_shared<std::stop_source>();
    return m_patientenquelle;
}

QFuture<void> RezepteSeiteViewModel::PatientenLaden() {
    // This load uses the current search text, so a pause still running would send the same query a
    // second time.
    m_suchpause->stop();
    return patientenAbfragen(neuePatientenquelle());
}

QFuture<void> RezepteSeiteViewModel::patientenAbfragen(Quelle quelle) {
    setLaedtPatienten(true);
    // The practitioners are read together with the patients, but just when the page holds none, as
    // at the start or after Aktualisieren has cleared them.
    const bool mitBehandlern = m_behandler.empty();
    // Blanks alone mean no filter; any other text goes to the query as it was typed.
    const auto suchtext =
        m_suchtext.trimmed().isEmpty() ? std::nullopt : std::optional(m_suchtext.toStdString());
    return danach(this, QtConcurrent::run([umgebung = m_umgebung, quelle, mitBehandlern, suchtext] {
                      Patientenladung ladung;
                      const auto stop = quelle->get_token();
                      const auto db = umgebung->Datenbank();
                      if (!db) {
                          ladung.ohneDatenbank = true;
                          return ladung;
                      }
                      if (mitBehandlern)
                          ladung.behandler = db->Behandler().Alle(stop);
                      ladung.patienten = db->Rezepte().Patienten(suchtext, HoechstePatienten, stop);
                      return ladung;
                  }),
                  [this, quelle](QFuture<Patientenladung> ladung) {
                      // A load that a newer one stopped leaves the list, the message and the busy flag to
                      // that one.
                      if (!quelle->stop_requested())
                          patientenZeigen(ladung);
                      // The number of rows also decides keinePatienten, and it has no signal of
                      // its own here.
                      emit keinePatientenChanged();
                  });
}

void RezepteSeiteViewModel::patientenZeigen(const QFuture<Patientenladung>& ladung) {
    try {
        // Rethrows an error of the pool job, which is why it stands inside the try.
        const auto& geladen = ladung.result();
        if (geladen.ohneDatenbank) {
            setMeldung(QString::fromUtf8(KeineDatenbank));
        } else {
            // A practitioner edited while the job ran may already have filled the list; the older
            // reading does not overwrite it.
            if (geladen.behandler && m_behandler.empty())
                m_behandler = *geladen.behandler;
            // A load that succeeds takes away the message of an earlier failure.
            setMeldung(std::nullopt);
            // The key is read before the rows are exchanged, because the old row must not be
            // touched afterwards.
            const auto gemerkt = m_ausgewaehlterPatient
                                     ? std::optional(m_ausgewaehlterPatient->Eintrag().Schluessel)
                                     : std::nullopt;
            std::vector<std::unique_ptr<PatientZeile>> zeilen;
            zeilen.reserve(geladen.patienten.size());
            for (const auto& eintrag : geladen.patienten)
                zeilen.push_back(std::make_unique<PatientZeile>(eintrag));
            m_patienten->ersetzen(std::move(zeilen));
            // The remembered patient wins if still listed. Otherwise a single hit is chosen by
            // itself, while five hits without the remembered one leave nobody chosen.
            PatientZeile* wahl = nullptr;
            for (int i = 0; i < m_patienten->anzahl() && !wahl; ++i)
                if (gemerkt && m_patienten->at(i)->Eintrag().Schluessel == *gemerkt)
                    wahl = m_patienten->at(i);
            if (!wahl && m_patienten->anzahl() == 1)
                wahl = m_patienten->at(0);
            // The rows are new, so a chosen patient is chosen anew and its prescriptions are read again.
            setAusgewaehlterPatient(wahl);
        }
    } catch (...) {
        setMeldung(Datenbankfehler(Ladefehler, Grund(std::current_exception())));
        // Under the error the old list would pass for the answer to the new search.
        m_patienten->leeren();
        // Outside the recycle bin, giving up the chosen patient also empties the prescription list
        // through RezepteLaden.
        setAusgewaehlterPatient(nullptr);
    }
    // Comes last, so whoever waits for the busy flag finds rows, message and choice already
    // settled.
    setLaedtPatienten(false);
}

// ---- the prescription list ----

QFuture<void> RezepteSeiteViewModel::RezepteLaden() {
    // Counts up even when the call ends early for want of a patient. With load 4 still running,
    // such a call makes the number 5, and the answer of load 4 is dropped when it arrives.
    const auto nummer = ++m_listenladung;
    // Remembered before the list is emptied and the choice cleared, so that rezepteZeigen can find
    // the same prescription among the new rows.
    const auto gemerkt = m_ausgewaehltesRezept ? m_ausgewaehltesRezept->Rezept().Id : std::nullopt;
    m_rezepte->leeren();
    setAusgewaehltesRezept(nullptr);
    // A fixed copy for this load: the query and the form of the rows follow the view for which it
    // was started.
    const bool papierkorb = m_papierkorb;
    const auto schluessel =
        m_ausgewaehlterPatient ? std::optional(m_ausgewaehlterPatient->Eintrag().Schluessel) : std::nullopt;
    // Without a patient there is nothing to ask for outside the recycle bin, and the list stays
    // empty.
    if (!papierkorb && !schluessel) {
        emit keineRezepteChanged();
        return Fertig();
    }
    return danach(this, QtConcurrent::run([umgebung = m_umgebung, papierkorb, schluessel] {
                      const auto db = umgebung->Datenbank();
                      // Without a database the list is simply empty; the message about it comes
                      // from the patient query.
                      if (!db)
                          return std::vector<Rezept>();
                      if (papierkorb)
                          return db->Rezepte().Papierkorb({});
                      return db->Rezepte().FuerPatient(*schluessel, HoechsteRezepte, {});
                  }),
                  [this, nummer, gemerkt, papierkorb](QFuture<std::vector<Rezept>> ladung) {
                      // Overlapping loads are common (a reload chooses a new patient row, which loads too):
                      // only the newest fills the list.
                      if (nummer == m_listenladung)
                          rezepteZeigen(ladung, gemerkt, papierkorb);
                  });
}

void RezepteSeiteViewModel::rezepteZeigen(const QFuture<std::vector<Rezept>>& ladung,
                                          const std::optional<std::string>& gemerkt, bool mitPatient) {
    try {
        const auto& rezepte = ladung.result();
        std::vector<std::unique_ptr<RezeptZeile>> zeilen;
        zeilen.reserve(rezepte.size());
        for (const auto& rezept : rezepte)
            zeilen.push_back(std::make_unique<RezeptZeile>(rezept, mitPatient));
        m_rezepte->ersetzen(std::move(zeilen));
        RezeptZeile* wahl = nullptr;
        // With no remembered Id the loop does not run at all.
        for (int i = 0; i < m_rezepte->anzahl() && !wahl && gemerkt; ++i)
            if (m_rezepte->at(i)->Rezept().Id == gemerkt)
                wahl = m_rezepte->at(i);
        // When the remembered prescription is gone from the list, for example after a move to the
        // recycle bin, the first row takes its place.
        setAusgewaehltesRezept(wahl ? wahl : m_rezepte->at(0));
    } catch (...) {
        // RezepteLaden has already emptied the list and the choice, so no old rows stand under the
        // error.
        setMeldung(Datenbankfehler(Ladefehler, Grund(std::current_exception())));
    }
    emit keineRezepteChanged();
}

// ---- preview and send history ----

std::vector<QImage> RezepteSeiteViewModel::Vorschaubilder(const Rezept& rezept,
                                                          const std::optional<BehandlerSatz>& behandler,
                                                          const Kern::Druck::Druckvorlage& vorlage,
                                                          std::stop_token stop) {
    // Works from its arguments alone and touches no member, so it can run on the thread pool while
    // the page is in use.
    return Kern::Ablaeufe::RezeptDrucken(rezept, behandler, vorlage)
        .Seitenbilder(VorschauDpi, std::move(stop));
}

// Works in two steps, first the pages and then the send history. The busy flag stays on across
// both unless rendering fails, and both look at the same stop source.
QFuture<void> RezepteSeiteViewModel::VorschauLaden(std::optional<Rezept> rezept) {
    if (m_vorschauquelle)
        m_vorschauquelle->request_stop();
    auto quelle = std::make_shared<std::stop_source>();
    m_vorschauquelle = quelle;
    // Whatever history is still being read belongs to the prescription shown before.
    ++m_verlaufsladung;
    m_seiten->leeren();
    m_versandverlauf->leeren();
    if (!rezept) {
        // The stopped job leaves the busy flag alone, so with no prescription to follow it has to
        // be cleared here.
        setLaedtVorschau(false);
        return Fertig();
    }
    setLaedtVorschau(true);
    // The practitioner is looked up while the captures are made, before the job starts, because
    // the page may change its list while the job runs.
    auto bilder = QtConcurrent::run([umgebung = m_umgebung, darstellung = m_darstellung, rezept = *rezept,
                                     behandler = Behandler(*rezept), stop = quelle->get_token()] {
        const auto vorlage = Kern::Ablaeufe::RezeptDrucken::VorlageLaden(
            [umgebung] { return umgebung->Datenbank(); }, rezept, stop);
        return darstellung(rezept, behandler, vorlage, stop);
    });
    // Used for a failed rendering and for a failed history, so both messages open with the same
    // words.
    const auto fehlschlag = [](RezepteSeiteViewModel& seite, std::exception_ptr fehler) {
        seite.setMeldung(Druckfehlertext(fehler, QStringLiteral("Das Rezept ließ sich nicht anzeigen ("),
                                         QStringLiteral(").")));
    };
    return danach(
        this, bilder, [this, quelle, rezept = *rezept, fehlschlag](QFuture<std::vector<QImage>> gerendert) {
            // A newer preview owns the pages, the message and the busy flag.
            if (quelle->stop_requested())
                return Fertig();
            try {
                // An error of the rendering job comes out of result(). The history is then not
                // read, and the busy flag goes off in the catch.
                vorschauZeigen(gerendert.result());
            } catch (...) {
                fehlschlag(*this, std::current_exception());
                setLaedtVorschau(false);
                return Fertig();
            }
            return danach(this, VerlaufLaden(rezept), [this, quelle, fehlschlag](QFuture<void> verlauf) {
                // Asked a second time, because another prescription may have been chosen while the
                // history was read.
                if (quelle->stop_requested())
                    return;
                try {
                    // The future is already finished, so this does not block. It is called to
                    // bring out an error, as a void future has no result to ask for.
                    verlauf.waitForFinished();
                } catch (...) {
                    fehlschlag(*this, std::current_exception());
                }
                setLaedtVorschau(false);
            });
        });
}

void RezepteSeiteViewModel::vorschauZeigen(std::vector<QImage> bilder) {
    std::vector<std::unique_ptr<Vorschauseite>> zeilen;
    zeilen.reserve(bilder.size());
    for (auto& bild : bilder)
        zeilen.push_back(std::make_unique<Vorschauseite>(std::move(bild)));
    m_seiten->ersetzen(std::move(zeilen));
}

// Serves the preview and, after a mail went out, the refresh of the history. VorschauLaden raises
// the same number, so choosing another prescription also makes a running read outdated.
QFuture<void> RezepteSeiteViewModel::VerlaufLaden(const Rezept& rezept) {
    const auto nummer = ++m_verlaufsladung;
    m_versandverlauf->leeren();
    // A prescription without an Id is not stored, so there is nothing to look up.
    if (!rezept.Id)
        return Fertig();
    return danach(this, QtConcurrent::run([umgebung = m_umgebung, leser = m_verlaufsleser, id = *rezept.Id] {
                      const auto db = umgebung->Datenbank();
                      // No value stands for a missing database; either way the list stays as it
                      // was emptied above.
                      return db ? std::optional(leser(*db, id)) : std::nullopt;
                  }),
                  [this, nummer](QFuture<std::optional<std::vector<Versandeintrag>>> gelesen) {
                      // Lines read for a prescription that is no longer the one shown would stand under the
                      // wrong one; its failure concerns nobody either.
                      if (nummer != m_verlaufsladung)
                          return;
                      // Stands after the number check, so an error of an outdated read stays
                      // silent. An error of the current one goes on to the caller through the
                      // returned future.
                      const auto& eintraege = gelesen.result();
                      if (!eintraege)
                          return;
                      QStringList zeilen;
                      for (const auto& eintrag : *eintraege)
                          zeilen.push_back(Verlaufszeile(eintrag));
                      m_versandverlauf->setTexte(zeilen);
                  });
}

// ---- commands ----

QFuture<void> RezepteSeiteViewModel::Aktualisieren() {
    // Practitioners changed on the master-data page are read again.
    m_behandler.clear();
    // The second load is needed for the recycle bin: there a new patient row does not start one.
    return danach(this, PatientenLaden(), [this] { return RezepteLaden(); });
}

// Opens the window, passes on its answer and sees to the deletion of the dialog, also when opening
// fails. The QPointer turns null if the dialog has been destroyed by then, so it is not deleted
// twice.
QFuture<bool> RezepteSeiteViewModel::fenster(DialogViewModel* dialog) {
    QFuture<bool> offen;
    try {
        offen = m_dialoge.Fenster(dialog);
    } catch (...) {
        dialog->deleteLater();
        throw;
    }
    return danach(this, offen, [dialog = QPointer<DialogViewModel>(dialog)](QFuture<bool> geschlossen) {
        if (dialog)
            dialog->deleteLater();
        return geschlossen.result();
    });
}

namespace {

/// The page prints and sends what is stored: nothing is saved on the way.
auto Gespeichert(const Rezept& rezept) {
    // Has the form of a real save, so the dialogs need no separate way for prescriptions that are
    // already stored. The record is captured by copy and outlives its row.
    return [rezept] { return QtFuture::makeReadyFuture(std::optional<Rezept>(rezept)); };
}

} // namespace

QFuture<void> RezepteSeiteViewModel::Drucken() {
    if (!m_ausgewaehltesRezept)
        return Fertig();
    // A copy, because a reload can replace the row while the dialog is open.
    const auto rezept = m_ausgewaehltesRezept->Rezept();
    auto* dialog = new DruckViewModel(m_umgebung, rezept, Behandler(rezept), Gespeichert(rezept), m_dialoge,
                                      false, this);
    // The answer is dropped, since printing changes nothing that the page shows.
    return fenster(dialog).then([](bool) {});
}

QFuture<void> RezepteSeiteViewModel::Senden() {
    if (!m_ausgewaehltesRezept)
        return Fertig();
    const auto rezept = m_ausgewaehltesRezept->Rezept();
    auto* dialog = new SendenViewModel(
        m_umgebung, rezept, Behandler(rezept), Gespeichert(rezept), m_dialoge,
        [this](const std::optional<BehandlerSatz>& behandler) { return BehandlerBearbeiten(behandler); },
        false, this);
    return danach(this, fenster(dialog), [this, rezept](bool gesendet) {
        // Without a true answer the history shown is left as it is.
        if (!gesendet)
            return Fertig();
        // The mail went out; a history that cannot be read says so, not that sending failed.
        return danach(this, VerlaufLaden(rezept), [this](QFuture<void> verlauf) {
            try {
                verlauf.waitForFinished();
            } catch (...) {
                setMeldung(Datenbankfehler(QStringLiteral("Der Versandverlauf ließ sich nicht laden ("),
                                           Grund(std::current_exception())));
            }
        });
    });
}

QFuture<std::optional<BehandlerSatz>>
RezepteSeiteViewModel::BehandlerBearbeiten(const std::optional<BehandlerSatz>& behandler) {
    auto* dialog = new BehandlerViewModel(m_umgebung, behandler, false, this);
    return danach(this, m_dialoge.Fenster(dialog),
                  [this, dialog = QPointer<BehandlerViewModel>(dialog)](QFuture<bool> geschlossen) {
                      std::optional<BehandlerSatz> gespeichert;
                      // If the dialog was destroyed before the answer came, there is no result to
                      // read and the step ends with none.
                      if (dialog) {
                          // The result can still be read afterwards, because the deletion waits
                          // for the event loop.
                          dialog->deleteLater();
                          if (geschlossen.result())
                              gespeichert = dialog->Ergebnis();
                      }
                      if (!gespeichert)
                          return gespeichert;
                      // The edited practitioner replaces its old self, so that the next dialog shows the new
                      // account.
                      std::erase_if(m_behandler,
                                    [&](const BehandlerSatz& b) { return b.Id == gespeichert->Id; });
                      // Editing B in the list A, B, C gives A, C, B. The changed order does no
                      // harm, as Behandler searches by Id. A newly made practitioner replaces
                      // nobody and is just added.
                      m_behandler.push_back(*gespeichert);
                      return gespeichert;
                  });
}

void RezepteSeiteViewModel::AlsNeuesRezept() {
    if (kannNeuesRezept())
        m_neuesRezept(m_ausgewaehltesRezept->Rezept());
}

QFuture<void> RezepteSeiteViewModel::mitDatenbank(std::function<QFuture<void>(DatenbankZeiger)> weiter) {
    return MitDatenbank(this, m_umgebung, std::move(weiter));
}

// The common way of both moves: the caller supplies the change to the database and says whether to
// ask first. Without a chosen prescription, or without its Id, nothing happens.
QFuture<void>
RezepteSeiteViewModel::verschieben(std::function<void(const Datenbank&, const std::string&)> aendern,
                                   bool fragen) {
    if (!m_ausgewaehltesRezept || !m_ausgewaehltesRezept->Rezept().Id)
        return Fertig();
    // Copied, because the question and the write come later, when the row may have been replaced.
    const auto rezept = m_ausgewaehltesRezept->Rezept();
    return mitDatenbank([this, rezept, aendern = std::move(aendern), fragen](DatenbankZeiger db) {
        // Already answered with yes, so the way without a question runs through the same
        // continuation as the one with it.
        auto antwort = QtFuture::makeReadyFuture(true);
        if (fragen) {
            // A prescription without a patient leaves the name empty in the question.
            const auto patient = rezept.Patient ? rezept.Patient->VollerName() : std::string();
            antwort = m_dialoge.Fragen(
                QStringLiteral("In den Papierkorb legen?"),
                QString::fromStdString("Das Rezept vom " + Velmora::Core::GermanFormat::Date(rezept.Datum) +
                                       " für " + patient +
                                       " kommt in den Papierkorb. Dort lässt es sich jederzeit zurücklegen."),
                QStringLiteral("In den Papierkorb"), QStringLiteral("Abbrechen"));
        }
        return danach(this, antwort, [this, db, id = *rezept.Id, aendern](bool ja) {
            // Cancelled: the page stays as it is, the chosen prescription too.
            if (!ja)
                return Fertig();
            // The job holds its own copies of the database pointer, the Id and the change. The
            // reload follows the write, so that the lists are read from the changed data.
            return danach(this, QtConcurrent::run([db, id, aendern] { aendern(*db, id); }),
                          [this] { return Aktualisieren(); });
        });
    });
}

QFuture<void> RezepteSeiteViewModel::InPapierkorb() {
    return verschieben([](const Datenbank& db, const std::string& id) { db.Rezepte().InPapierkorb(id, {}); },
                       true);
}

QFuture<void> RezepteSeiteViewModel::Zuruecklegen() {
    // Goes without a question: the prescription can be put into the recycle bin again.
    return verschieben([](const Datenbank& db, const std::string& id) { db.Rezepte().Zuruecklegen(id, {}); },
                       false);
}

} // namespace Ordavin::ViewModels
