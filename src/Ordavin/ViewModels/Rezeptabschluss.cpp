/*
 * Takes the prescription in the editor through checking, saving, printing, sending and closing.
 * Checks and saves start from one record of the editor's current state, built by Eingabe. A save
 * is marked as running, works on the thread pool, then hands the stored record to the editor,
 * shows its boxes and only after them counts as ended. Closing goes through Schliessen, which puts
 * the request off while a save runs. The print and send dialogs receive SichernAsync as a
 * callback, so they store by the same path as the save command.
 */
#include "Rezeptabschluss.h"

#include "DruckViewModel.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "RezeptViewModel.h"
#include "SendenViewModel.h"

#include <Ordavin.Kern/Ablaeufe/RezeptSicherung.h>
#include <QtConcurrent/QtConcurrentRun>

namespace Ordavin::ViewModels {

namespace Ablaeufe = Kern::Ablaeufe;
namespace Modell = Kern::Modell;

namespace {

std::optional<std::string> Getrimmt(const QString& text) {
    const auto getrimmt = text.trimmed();
    if (getrimmt.isEmpty())
        return std::nullopt;
    return getrimmt.toStdString();
}

// Wraps a value that is already known in a finished future, so early exits have the same return
// type as the way through the thread pool.
template <typename T> QFuture<T> Sofort(T wert) {
    return QtFuture::makeReadyFuture(std::move(wert));
}

} // namespace

Rezeptabschluss::Rezeptabschluss(RezeptViewModel& editor, std::shared_ptr<Arbeitsumgebung> umgebung,
                                 Dialoge::IDialoge& dialoge, std::function<void()> schliessen,
                                 QObject* parent)
    : ViewModel(parent), m_editor(editor), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_schliessen(std::move(schliessen)) {}

// Pruefen, Zusammenbauen and SichernAsync all start here, so the check and the stored record are
// fed from the same fields.
Ablaeufe::Rezepteingabe Rezeptabschluss::Eingabe() const {
    Ablaeufe::Rezepteingabe eingabe;
    eingabe.Rezept = m_editor.Rezept();
    eingabe.AuftragsPatient = m_editor.Auftrag().Patient;
    eingabe.Behandler = m_editor.AusgewaehlterBehandler();
    eingabe.Behandlerzahl = static_cast<std::size_t>(m_editor.behandlerwahl()->Anzahl());
    eingabe.Darreichungsform = m_editor.Darreichungsform();
    eingabe.Positionen = m_editor.AktuellePositionen();
    // Only the first faulty amount is named.
    const auto& positionen = m_editor.Positionen();
    for (int i = 0; i < positionen.anzahl() && !eingabe.Mengefehler; ++i)
        eingabe.Mengefehler = positionen.at(i)->MengeFehler();
    eingabe.Rezepturen = m_editor.Rezepturen();
    eingabe.AnzahlTagesdosen = m_editor.AnzahlTagesdosen();
    eingabe.Einnahmehinweis = Getrimmt(m_editor.einnahmehinweis()).value_or("");
    eingabe.Zubereitungshinweis = Getrimmt(m_editor.zubereitungshinweis()).value_or("");
    eingabe.Geaendert = m_editor.Geaendert();
    return eingabe;
}

std::vector<std::string> Rezeptabschluss::Pruefen() const {
    return Ablaeufe::Pruefen(Eingabe());
}

bool Rezeptabschluss::VorabPruefen() {
    if (m_editor.Alttext())
        return true;
    const auto texte = Pruefen();
    if (texte.empty())
        return true;
    m_editor.HinweiseZeigen(texte);
    return false;
}

// Runs no check of its own; Drucken and Senden call VorabPruefen first.
Modell::Rezept Rezeptabschluss::Zusammenbauen() const {
    return Ablaeufe::Zusammenbauen(Eingabe());
}

// The exits before a save come in a fixed order: an old text returns its record, a blocked editor
// or a missing database gives none, broken rules give none and show their hints, and unchanged
// input returns the record without a write.
QFuture<std::optional<Modell::Rezept>> Rezeptabschluss::SichernAsync() {
    using Ergebnis = std::optional<Modell::Rezept>;
    if (m_editor.Alttext())
        return Sofort(Ergebnis(m_editor.Rezept()));
    if (!m_editor.kannSpeichern() || !m_editor.ErreichteDatenbank())
        return Sofort(Ergebnis());
    // One reading serves the check, the comparison and the assembled record, so what is stored is
    // what was checked.
    const auto eingabe = Eingabe();
    if (const auto texte = Ablaeufe::Pruefen(eingabe); !texte.empty()) {
        m_editor.HinweiseZeigen(texte);
        return Sofort(Ergebnis());
    }
    // Stands after the rules, so an unchanged prescription has to pass them too.
    if (Ablaeufe::Unveraendert(eingabe))
        return Sofort(Ergebnis(m_editor.Rezept()));

    std::optional<Ablaeufe::Antwortziel> antwort;
    if (m_editor.AntwortErwartet())
        antwort = Ablaeufe::Antwortziel{m_editor.Auftrag(), m_umgebung->Einstellungen().Gdt};
    // Everything the save needs is gathered here, before the pool starts. The job captures this
    // object alone and touches neither the editor nor this view model.
    const Ablaeufe::RezeptSicherung sicherung(m_editor.ErreichteDatenbank(), Ablaeufe::Zusammenbauen(eingabe),
                                              m_editor.AusgewaehlterBehandler(), m_editor.Einstellungen(),
                                              m_umgebung->Einstellungen().Name(), std::move(antwort),
                                              m_sicherungslauf.NeueId(m_editor.Rezept()));
    // The run has to count as begun before it is announced, because listeners read speichert()
    // when the signal arrives. From here on a request to close waits.
    m_sicherungslauf.Beginnen();
    SpeichertMelden();
    // Taken before the job starts and given to the editor with the stored record, so that edits
    // made during the save can be told from what was stored.
    m_aenderungenBeimSpeichern = m_editor.Aenderungen();
    // The save runs to its answer on the thread pool whatever becomes of this editor; only showing its
    // outcome needs the editor.
    auto lauf = QtConcurrent::run([sicherung] { return sicherung.Sichern(); });
    return danach(this, lauf, [this](QFuture<Ablaeufe::Sicherungsergebnis> fertig) {
        Ablaeufe::Sicherungsergebnis ergebnis;
        // A thrown error becomes an ordinary save error in the result. Left to escape, it would
        // skip SicherungBeenden, the save would count as running for good and the window could not
        // close.
        try {
            ergebnis = fertig.result();
        } catch (...) {
            ergebnis.Speicherfehler = Befehl::meldungAus(std::current_exception()).toStdString();
        }
        // The editor gets the stored record before the first box appears, even when a later step
        // of the save has failed.
        if (ergebnis.Gespeichert)
            m_editor.Gesichert(*ergebnis.Gespeichert, m_aenderungenBeimSpeichern);
        std::vector<std::pair<QString, QString>> meldungen;
        for (const auto& fehler : ergebnis.Fehler())
            meldungen.emplace_back(Q(Ablaeufe::Titel(fehler).value_or("")), Q(fehler.Text));
        return AusgangMelden(std::move(meldungen), std::move(ergebnis));
    });
}

QFuture<std::optional<Modell::Rezept>>
Rezeptabschluss::AusgangMelden(std::vector<std::pair<QString, QString>> meldungen,
                               Ablaeufe::Sicherungsergebnis ergebnis) {
    // The method calls itself with one message fewer each time: two messages mean two boxes, and
    // the third call finds the list empty and ends the save.
    if (meldungen.empty()) {
        SicherungBeenden(ergebnis);
        return Sofort(ergebnis.Gespeichert);
    }
    // The pair is copied out, because erasing the front element would destroy what a reference
    // points to.
    const auto [titel, text] = meldungen.front();
    meldungen.erase(meldungen.begin());
    QFuture<void> gezeigt;
    try {
        gezeigt = m_dialoge.Melden(titel, text);
    } catch (...) {
        // A box that cannot be shown holds nothing up: the next one follows, and the save ends.
        return AusgangMelden(std::move(meldungen), std::move(ergebnis));
    }
    // The continuation takes the finished future and does not look into it, so a box that ended
    // with an error does not keep the save open either.
    return danach(
        this, gezeigt,
        [this, meldungen = std::move(meldungen), ergebnis = std::move(ergebnis)](QFuture<void>) mutable {
            return AusgangMelden(std::move(meldungen), std::move(ergebnis));
        });
}

void Rezeptabschluss::SicherungBeenden(const Ablaeufe::Sicherungsergebnis& ergebnis) {
    // Comes before the waiting close: while speichert() is still true, Schliessen would just set
    // its flag again and return.
    m_sicherungslauf.Beenden(ergebnis);
    SpeichertMelden();
    if (m_schliessenWartet) {
        m_schliessenWartet = false;
        Schliessen();
    }
}

void Rezeptabschluss::SpeichertMelden() {
    emit speichertChanged();
    // Of the four commands this one alone depends on speichert(). It is made on first use and may
    // not exist yet.
    if (m_abbrechenCommand)
        m_abbrechenCommand->neuPruefen();
}

void Rezeptabschluss::Schliessen() {
    // A running save is never cut short: the window closes once it has stored, filed and answered.
    if (speichert()) {
        m_schliessenWartet = true;
        return;
    }
    if (m_schliessen)
        m_schliessen();
}

// Merely asks. Dropping the changes is left to the caller, as Abbrechen does with Verwerfen.
QFuture<bool> Rezeptabschluss::DarfSchliessenAsync() {
    if (!m_editor.Geaendert())
        return Sofort(true);
    auto text = QStringLiteral("Das Rezept für ") + m_editor.patientName() +
                QStringLiteral(" ist noch nicht gespeichert. Ohne Speichern schließen?");
    if (m_editor.AntwortErwartet())
        text += QStringLiteral(" Das Praxissystem bekommt dann keine Rückmeldung.");
    return m_dialoge.Fragen(QStringLiteral("Rezept verwerfen?"), text, QStringLiteral("Verwerfen"),
                            QStringLiteral("Weiter bearbeiten"));
}

QFuture<void> Rezeptabschluss::Speichern() {
    return danach(this, SichernAsync(), [this](QFuture<std::optional<Modell::Rezept>> fertig) {
        // If the editor still counts as changed, for instance through an edit made during the
        // save, the window stays open although a record was stored.
        if (fertig.result() && !m_editor.Geaendert())
            Schliessen();
    });
}

QFuture<void> Rezeptabschluss::Drucken() {
    if (!m_editor.kannAbschliessen() || !VorabPruefen())
        return Fertig();
    return MitDialog(new DruckViewModel(
        m_umgebung, Zusammenbauen(), m_editor.AusgewaehlterBehandler(), [this] { return SichernAsync(); },
        m_dialoge, true, this));
}

QFuture<void> Rezeptabschluss::Senden() {
    if (!m_editor.kannAbschliessen() || !VorabPruefen())
        return Fertig();
    // Without a practitioner there is nothing to edit, so the step answers none at once and opens
    // no dialog.
    auto behandlerschritt = [this](const std::optional<Modell::Behandler>& behandler) {
        if (!behandler)
            return QtFuture::makeReadyFuture(std::optional<Modell::Behandler>());
        return m_editor.BehandlerDialog(behandler);
    };
    return MitDialog(new SendenViewModel(
        m_umgebung, Zusammenbauen(), m_editor.AusgewaehlterBehandler(), [this] { return SichernAsync(); },
        m_dialoge, std::move(behandlerschritt), true, this));
}

// Takes charge of the dialog: it is deleted here when the window cannot be opened and also after
// it has closed. deleteLater leaves the deletion to the event loop, so handlers of the dialog that
// are still running can finish.
QFuture<void> Rezeptabschluss::MitDialog(DialogViewModel* dialog) {
    QFuture<bool> fenster;
    try {
        fenster = m_dialoge.Fenster(dialog);
    } catch (...) {
        dialog->deleteLater();
        throw;
    }
    return danach(this, fenster, [this, dialog](QFuture<bool> geschlossen) {
        dialog->deleteLater();
        if (geschlossen.result())
            Schliessen();
    });
}

QFuture<void> Rezeptabschluss::Abbrechen() {
    // While a save runs there is nothing to cancel: it ends with the answer to the practice system.
    if (speichert())
        return Fertig();
    if (!m_editor.Geaendert()) {
        // Nothing to ask: the window closes at once, not one turn of the event loop later.
        Schliessen();
        return Fertig();
    }
    return danach(this, DarfSchliessenAsync(), [this](QFuture<bool> antwort) {
        if (antwort.result()) {
            // The editor gives up its changes before the window closes, so the close action no
            // longer meets unsaved ones.
            m_editor.Verwerfen();
            Schliessen();
        }
    });
}

// The pointer comes in by reference, so the first call fills the caller's member and later calls
// return the same command. The command has this object as its parent.
Befehl* Rezeptabschluss::Asynchron(Befehl*& befehl, QFuture<void> (Rezeptabschluss::*aktion)()) {
    if (!befehl)
        befehl = Befehl::async([this, aktion] { return (this->*aktion)(); }, m_editor.Fehlerziel(), {}, this);
    return befehl;
}

Befehl* Rezeptabschluss::SpeichernCommand() {
    return Asynchron(m_speichernCommand, &Rezeptabschluss::Speichern);
}

Befehl* Rezeptabschluss::DruckenCommand() {
    return Asynchron(m_druckenCommand, &Rezeptabschluss::Drucken);
}

Befehl* Rezeptabschluss::SendenCommand() {
    return Asynchron(m_sendenCommand, &Rezeptabschluss::Senden);
}

Befehl* Rezeptabschluss::AbbrechenCommand() {
    // Built apart from the others because it carries a condition: cancelling is not on offer while
    // a save runs.
    if (!m_abbrechenCommand)
        m_abbrechenCommand = Befehl::async([this] { return Abbrechen(); }, m_editor.Fehlerziel(),
                                           [this] { return !speichert(); }, this);
    return m_abbrechenCommand;
}

void Rezeptabschluss::schliessenPruefen() {
    AbbrechenCommand()->execute();
}

void Rezeptabschluss::schliessenFragen() {
    // No command stands around this call, so its errors are caught here and sent to the same
    // target that the commands use.
    danach(this, DarfSchliessenAsync(), [this](QFuture<bool> antwort) {
        try {
            if (antwort.result())
                Schliessen();
        } catch (...) {
            m_editor.Fehlerziel()(Befehl::meldungAus(std::current_exception()));
        }
    });
}

} // namespace Ordavin::ViewModels
