/*
 * Drives the send dialog from loading to closing. laden() fills the recipient list and checks the
 * prescription's characters, while EmpfaengerAnlegen() and KontoEinrichten() change what
 * kannSenden() depends on. Senden() is a chain of futures: prepare the prescription, render the
 * PDF, mail it, then let abschliessen() print if wished and close. Queries, rendering, mailing and
 * printing run as QtConcurrent jobs on captured copies, and danach hands their results to
 * continuations that work on the members. m_arbeitet is set for the whole chain and blocks a
 * second send, cancelling and closing, so it has to be cleared on success and failure alike.
 */
#include "SendenViewModel.h"

#include "Druckfehlertext.h"
#include "Fehlertext.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Ablaeufe/RezeptSenden.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Mail/MailVersand.h>
#include <QtConcurrent/QtConcurrentRun>

namespace Ordavin::ViewModels {
namespace {

using Kern::Ablaeufe::RezeptDrucken;
using Kern::Ablaeufe::RezeptSenden;
using Kern::Ablaeufe::Sendeanhang;
using Kern::Ablaeufe::Sendeversuch;
using Kern::Dokumente::Rezeptdateien;
using Kern::Modell::Rezept;

} // namespace

// The initialisers read m_rezept and m_behandler, not the parameters, which have been moved from
// by then. This works because both are declared before m_betreff and m_nachricht in the class, and
// members are initialised in declaration order. umgebung must not be null, since its settings are
// read here for the printer.
SendenViewModel::SendenViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Modell::Rezept rezept,
                                 std::optional<Kern::Modell::Behandler> behandler, Vorbereitung vorbereiten,
                                 Dialoge::IDialoge& dialoge, Behandlerschritt behandlerschritt,
                                 bool mitSpeichern, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_rezept(std::move(rezept)),
      m_behandler(std::move(behandler)), m_vorbereiten(std::move(vorbereiten)), m_dialoge(dialoge),
      m_behandlerschritt(std::move(behandlerschritt)), m_mitSpeichern(mitSpeichern),
      m_drucker(m_umgebung->Einstellungen().Drucker), m_empfaenger(new Liste<EmpfaengerEintrag>(this)),
      m_betreff(Q(Rezeptdateien::Betreff(m_rezept))),
      m_nachricht(Q(Rezeptdateien::Nachricht(m_rezept, m_behandler))) {}

QString SendenViewModel::titel() const {
    return QStringLiteral("Rezept per E-Mail senden");
}

// A preview named after the prescription given at construction. Senden() names the real attachment
// after the prepared prescription.
QString SendenViewModel::anhang() const {
    return Q(Rezeptdateien::Anhangname(m_rezept));
}

// Without a remembered printer the quotation marks stay empty; kannAuchDrucken() is false in that
// case.
QString SendenViewModel::auchDruckenText() const {
    return QStringLiteral("Zusätzlich drucken auf „") + Q(m_drucker.value_or("")) + QStringLiteral("“");
}

QString SendenViewModel::erklaerung() const {
    return m_mitSpeichern
               ? QStringLiteral("Senden speichert das Rezept und meldet es an das Praxissystem. Es "
                                "geht nur verschlüsselt hinaus.")
               : QStringLiteral("Die E-Mail geht nur verschlüsselt hinaus und steht danach im "
                                "Versandverlauf.");
}

QString SendenViewModel::vorsatz() const {
    return Q(RezeptSenden::Vorsatz(m_mitSpeichern));
}

// Gives none unless a sender address is stored. The name falls back to the practitioner's when the
// account has none of its own. The server is not looked at, so a sender can be shown while
// kontoHinweis() still asks for the account.
std::optional<QString> SendenViewModel::absender() const {
    if (!m_behandler || !m_behandler->Smtp || m_behandler->Smtp->AbsenderAdresse.empty())
        return std::nullopt;
    const auto& konto = *m_behandler->Smtp;
    return Q(konto.AbsenderName.value_or(m_behandler->Name)) + QStringLiteral(" <") +
           Q(konto.AbsenderAdresse) + QStringLiteral(">");
}

// No text means that the account is complete, and kannSenden() relies on that. Server and sender
// address must both be filled: an address with an empty server still gives the second text.
std::optional<QString> SendenViewModel::kontoHinweis() const {
    if (!m_behandler)
        return QStringLiteral("Bitte im Rezept zuerst den Behandler wählen – über sein E-Mail-Konto geht das "
                              "Rezept hinaus.");
    const auto& konto = m_behandler->Smtp;
    if (konto && !konto->Server.empty() && !konto->AbsenderAdresse.empty())
        return std::nullopt;
    return QStringLiteral("Für ") + Q(m_behandler->Name) +
           QStringLiteral(" ist noch kein E-Mail-Konto eingetragen. Einmal einrichten, dann gehen Rezepte "
                          "direkt an die Apotheke.");
}

// The answer is computed afresh from m_arbeitet, the account and the ticks, so code that changes
// one of them has to emit kannSendenChanged. One tick is enough: with three recipients and the
// second ticked, the loop ends at index 1.
bool SendenViewModel::kannSenden() const {
    if (m_arbeitet || kontoHinweis())
        return false;
    for (int i = 0; i < m_empfaenger->anzahl(); ++i)
        if (m_empfaenger->at(i)->gewaehlt())
            return true;
    return false;
}

void SendenViewModel::setArbeitet(bool wert) {
    // kannSenden() and darfSchliessen() both read m_arbeitet, so their signals are passed along
    // with its own.
    setzen(m_arbeitet, wert, &SendenViewModel::arbeitetChanged, &SendenViewModel::kannSendenChanged,
           &SendenViewModel::darfSchliessenChanged);
}

std::shared_ptr<Kern::Datenbank::Datenbank> SendenViewModel::datenbank() const {
    return m_umgebung->Datenbank();
}

void SendenViewModel::eintragen(const Kern::Modell::Empfaenger& empfaenger, bool gewaehlt) {
    auto eintrag = std::make_unique<EmpfaengerEintrag>(empfaenger);
    // The tick is set before the signal is connected, so it announces nothing while the entry is
    // still missing from the list. The two signals at the end report the finished state.
    eintrag->setGewaehlt(gewaehlt);
    // The raw pointer is taken here because eintrag is empty after the move below.
    connect(eintrag.get(), &EmpfaengerEintrag::gewaehltChanged, this, &SendenViewModel::kannSendenChanged);
    m_empfaenger->anhaengen(std::move(eintrag));
    emit keineEmpfaengerChanged();
    emit kannSendenChanged();
}

// ---- loading -------------------------------------------------------------------------------------------

QFuture<void> SendenViewModel::laden() {
    // Characters without a font would stay empty in the attached PDF; the dialog names them.
    auto zeichen = QtConcurrent::run([umgebung = m_umgebung, rezept = m_rezept, behandler = m_behandler] {
        // The job holds copies and does not touch this, so it does not depend on the dialog
        // staying open.
        auto vorlage = RezeptDrucken::VorlageLaden(
            [umgebung] { return umgebung ? umgebung->Datenbank() : nullptr; }, rezept, {});
        return RezeptDrucken(rezept, behandler, std::move(vorlage)).FehlendeZeichen();
    });
    // The future of this continuation is not kept: laden() can end before the font check does, and
    // the warning then appears later.
    danach(this, zeichen, [this](QFuture<QStringList> ergebnis) {
        try {
            setzen(m_schriftwarnung, Schriftwarnung(ergebnis.result()),
                   &SendenViewModel::schriftwarnungChanged);
        } catch (...) {
            // A layout that cannot be drawn is said when the PDF is made for sending.
        }
    });
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    // This call runs directly in laden() and not in a job, so no future would carry its exception;
    // it needs its own catch.
    try {
        db = datenbank();
    } catch (...) {
        // The window does not look at how loading ended: a database that cannot be opened is said here.
        setFehler(QStringLiteral("Die Empfänger ließen sich nicht laden (") +
                  Befehl::meldungAus(Ursache(std::current_exception())) +
                  QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
        emit keineEmpfaengerChanged();
        return QtFuture::makeReadyFuture();
    }
    if (!db)
        return QtFuture::makeReadyFuture();
    auto alle = QtConcurrent::run([db] { return db->Empfaenger().Alle({}); });
    return danach(this, alle, [this](QFuture<std::vector<Kern::Modell::Empfaenger>> geladen) {
        try {
            // result() rethrows what the job threw, so a failed query reaches the catch below
            // before any entry is added.
            for (const auto& empfaenger : geladen.result())
                eintragen(empfaenger, false);
            // A sole recipient is ticked at once and needs no click. The test has to follow the
            // loop, where the count is final; with two or more, nothing is chosen for the user.
            if (m_empfaenger->anzahl() == 1)
                m_empfaenger->at(0)->setGewaehlt(true);
        } catch (...) {
            setFehler(QStringLiteral("Die Empfänger ließen sich nicht laden (") +
                      Befehl::meldungAus(Ursache(std::current_exception())) +
                      QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
        }
        emit keineEmpfaengerChanged();
    });
}

// ---- quick add and account -------------------------------------------------------------------------------

QFuture<void> SendenViewModel::EmpfaengerAnlegen() {
    // Clears the message of an earlier attempt, so that it does not stand beside the outcome of
    // this one.
    setFehler(std::nullopt);
    if (m_neuName.trimmed().isEmpty()) {
        setFehler(QStringLiteral("Bitte den Namen des Empfängers eintragen (z. B. die Apotheke)."));
        return QtFuture::makeReadyFuture();
    }
    if (!Kern::Mail::MailVersand::AdresseGueltig(m_neuEmail.toStdString())) {
        setFehler(QStringLiteral("„") + m_neuEmail.trimmed() +
                  QStringLiteral("“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. "
                                 "rezepte@linden-apotheke.de)."));
        return QtFuture::makeReadyFuture();
    }
    // The input is checked before the database is asked for, so a wrong name or address is
    // reported even when there is none.
    const auto db = datenbank();
    if (!db)
        return QtFuture::makeReadyFuture();
    Kern::Modell::Empfaenger neu;
    // Outer blanks are dropped before storing: "  Apotheke " is saved as "Apotheke".
    neu.Name = m_neuName.trimmed().toStdString();
    neu.Email = m_neuEmail.trimmed().toStdString();
    auto gespeichert = QtConcurrent::run([db, neu] { return db->Empfaenger().Speichern(neu, {}); });
    return danach(this, gespeichert, [this](QFuture<Kern::Modell::Empfaenger> fertig) {
        try {
            // The entry is built from the record that Speichern returned, not from neu, and starts
            // ticked. The input fields are cleared only after that, so a failed save leaves the
            // typed text for another try.
            eintragen(fertig.result(), true);
            setNeuName(QString());
            setNeuEmail(QString());
        } catch (...) {
            setFehler(QStringLiteral("Der Empfänger ließ sich nicht speichern (") +
                      Befehl::meldungAus(Ursache(std::current_exception())) + QStringLiteral(")."));
        }
    });
}

QFuture<void> SendenViewModel::KontoEinrichten() {
    QFuture<std::optional<Kern::Modell::Behandler>> schritt;
    // m_behandlerschritt can throw at once or fail later through its future. This catch covers the
    // first case, the one in the continuation the second, with the same text.
    try {
        schritt = m_behandlerschritt(m_behandler);
    } catch (...) {
        setFehler(QStringLiteral("Das E-Mail-Konto ließ sich nicht einrichten (") +
                  Befehl::meldungAus(Ursache(std::current_exception())) + QStringLiteral(")."));
        return QtFuture::makeReadyFuture();
    }
    return danach(this, schritt, [this](QFuture<std::optional<Kern::Modell::Behandler>> fertig) {
        try {
            const auto neu = fertig.result();
            // None means that the user cancelled; practitioner, message and signals are then left
            // alone.
            if (neu) {
                // Has to be compared before m_behandler changes: the message counts as untouched
                // while it equals the text made for the old practitioner. It is then made anew for
                // the new one, whereas an edited text stays. The subject depends on the
                // prescription alone and needs no such step.
                const bool unberuehrt = m_nachricht == Q(Rezeptdateien::Nachricht(m_rezept, m_behandler));
                m_behandler = neu;
                if (unberuehrt)
                    setNachricht(Q(Rezeptdateien::Nachricht(m_rezept, m_behandler)));
                // These values are derived from m_behandler and have no setter of their own, so
                // the changes must be announced by hand.
                emit kontoHinweisChanged();
                emit hatKontoHinweisChanged();
                emit absenderChanged();
                emit kannSendenChanged();
            }
        } catch (...) {
            // The set-up has no messages of its own: without this line a failed one would pass unseen.
            setFehler(QStringLiteral("Das E-Mail-Konto ließ sich nicht einrichten (") +
                      Befehl::meldungAus(Ursache(std::current_exception())) + QStringLiteral(")."));
        }
    });
}

// ---- sending
// -----------------------------------------------------------------------------------------------

QFuture<void> SendenViewModel::Senden() {
    // Asked again at the moment of the call, which also turns down a second send while one is
    // running. A missing practitioner already fails in kannSenden() through kontoHinweis(); the
    // second test guards the dereference below.
    if (!kannSenden() || !m_behandler)
        return QtFuture::makeReadyFuture();
    // Fetched before m_arbeitet is set, so neither a missing database nor an exception here leaves
    // the dialog marked as busy.
    const auto db = datenbank();
    if (!db)
        return QtFuture::makeReadyFuture();
    setArbeitet(true);
    setFehler(std::nullopt);
    // A copy, so PDF and mail use the same practitioner even if m_behandler is replaced while the
    // chain runs.
    const auto behandler = *m_behandler;

    // Every way out of the send ends here: `Arbeitet` off, and with the returned future the command free
    // again.
    const auto beenden = [this] { setArbeitet(false); };
    // A failure that the mail sender did not turn into an entry; `gespeichert` says whether the
    // preparation step gave a prescription.
    const auto scheitern = [this, beenden](std::exception_ptr fehler, bool gespeichert) {
        setFehler(Q(RezeptSenden::Sendefehler(Ursache(fehler), m_mitSpeichern, gespeichert).Text));
        beenden();
    };

    QFuture<std::optional<Rezept>> vorbereitet;
    // Catches what is thrown before a future exists. A failure inside the preparation comes out of
    // result() in the continuation.
    try {
        vorbereitet = m_vorbereiten();
    } catch (...) {
        scheitern(std::current_exception(), false);
        return QtFuture::makeReadyFuture();
    }
    return danach(this, vorbereitet, [=, this](QFuture<std::optional<Rezept>> ergebnis) {
        std::optional<Rezept> rezept;
        try {
            rezept = ergebnis.result();
        } catch (...) {
            scheitern(std::current_exception(), false);
            return QtFuture::makeReadyFuture();
        }
        if (!rezept) {
            // The editor has said why nothing was saved.
            beenden();
            return QtFuture::makeReadyFuture();
        }
        // From here on the prepared prescription goes into PDF, mail and print, no longer
        // m_rezept.
        auto pdf = QtConcurrent::run(
            [db, rezept = *rezept, behandler] { return RezeptSenden::Anhang(db, rezept, behandler); });
        return danach(this, pdf, [=, this](QFuture<Sendeanhang> fertig) {
            Sendeanhang gerendert;
            try {
                gerendert = fertig.result();
            } catch (...) {
                // The flag is true from here on: the prescription has been handed over, although
                // no mail has left yet.
                scheitern(std::current_exception(), true);
                return QtFuture::makeReadyFuture();
            }
            Kern::Mail::Mailauftrag auftrag;
            auftrag.Behandler = behandler;
            // Ticks, subject and message are read only now, after preparation and rendering, so
            // changes made in the meantime still count.
            for (int i = 0; i < m_empfaenger->anzahl(); ++i)
                if (m_empfaenger->at(i)->gewaehlt())
                    auftrag.Empfaenger.push_back(m_empfaenger->at(i)->Empfaenger());
            // A subject of blanks only is replaced by the one made from the prepared prescription.
            // The message is taken as typed, even when it is empty.
            auftrag.Betreff = m_betreff.trimmed().isEmpty() ? Rezeptdateien::Betreff(*rezept)
                                                            : m_betreff.trimmed().toStdString();
            auftrag.Nachricht = m_nachricht.toStdString();
            auftrag.Pdf = std::move(gerendert.Pdf);
            auftrag.PdfName = Rezeptdateien::Anhangname(*rezept);
            auftrag.RezeptId = rezept->Id;
            if (rezept->Patient)
                auftrag.Patient = rezept->Patient->VollerName();
            // Filled inside the try, so that an exception from Versand() goes through scheitern()
            // and ends the busy state.
            std::optional<Kern::Mail::MailVersand> sender;
            try {
                sender.emplace(m_umgebung->Versand());
            } catch (...) {
                scheitern(std::current_exception(), true);
                return QtFuture::makeReadyFuture();
            }
            // The job copies the finished order, so later edits in the dialog no longer reach this
            // mail.
            auto gesendet = QtConcurrent::run([db, versand = std::move(*sender), auftrag] {
                return RezeptSenden::Senden(db, versand, auftrag);
            });
            // The layout used for the PDF travels on to abschliessen(), so the printed copy is
            // made from the same one.
            return danach(this, gesendet,
                          [=, this, vorlage = std::move(gerendert.Vorlage)](QFuture<Sendeversuch> versucht) {
                              Sendeversuch versuch;
                              try {
                                  versuch = versucht.result();
                              } catch (...) {
                                  scheitern(std::current_exception(), true);
                                  return QtFuture::makeReadyFuture();
                              }
                              // There are three outcomes. No error leads straight to the finish.
                              // An error of the step Senden keeps the dialog open with its text,
                              // ready for another try. An error of any other step is shown in a
                              // message box, and the finish follows all the same.
                              const auto fehler = versuch.Fehler(m_mitSpeichern);
                              if (!fehler)
                                  return abschliessen(*rezept, vorlage);
                              if (fehler->Schritt == Kern::Ablaeufe::Ablaufschritt::Senden) {
                                  setFehler(Q(fehler->Text));
                                  beenden();
                                  return QtFuture::makeReadyFuture();
                              }
                              // The mail is out; the user learns that the history lacks it before the dialog
                              // goes.
                              auto gemeldet = m_dialoge.Melden(Q(Kern::Ablaeufe::Titel(*fehler).value_or("")),
                                                               Q(fehler->Text));
                              // Waits for the message to be dismissed before it goes on, so the
                              // dialog does not close beneath it.
                              return danach(this, gemeldet, [=, this](QFuture<void>) {
                                  return abschliessen(*rezept, vorlage);
                              });
                          });
        });
    });
}

QFuture<void> SendenViewModel::abschliessen(const Kern::Modell::Rezept& rezept,
                                            const Kern::Druck::Druckvorlage& vorlage) {
    // The order matters: darfSchliessen() says no while m_arbeitet is set, so it is cleared before
    // closing is requested.
    const auto fertig = [this] {
        setArbeitet(false);
        emit schliessen(true);
    };
    // The printer is tested besides the tick because it is dereferenced below.
    if (!m_auchDrucken || !m_drucker) {
        fertig();
        return QtFuture::makeReadyFuture();
    }
    Kern::Druck::Druckauftrag auftrag;
    auftrag.Titel = Rezeptdateien::Drucktitel(rezept);
    auftrag.Drucker = *m_drucker;
    // Read from the settings at this moment, whereas the printer was fixed at construction. Format
    // and orientation follow the layout.
    auftrag.Fach = m_umgebung->Einstellungen().Druckfach;
    auftrag.Format = vorlage.Format();
    auftrag.Querformat = vorlage.Querformat();
    auftrag.Exemplare = 1;
    auto druck =
        QtConcurrent::run([umgebung = m_umgebung, auftrag, rezept, behandler = m_behandler, vorlage] {
            // The print path is handed over as a function, so it is obtained within the job and
            // not on the calling thread.
            return RezeptSenden::Drucken([umgebung] { return umgebung->Druckweg(); }, rezept, behandler,
                                         vorlage, auftrag);
        });
    return danach(this, druck, [this, fertig](QFuture<std::optional<Kern::Ablaeufe::Ablauffehler>> gedruckt) {
        std::optional<Kern::Ablaeufe::Ablauffehler> fehler;
        try {
            fehler = gedruckt.result();
        } catch (...) {
            // Turns an exception into the same kind of error that Drucken returns, so both take
            // the one message path below.
            fehler = RezeptSenden::Nachdruckfehler(Ursache(std::current_exception()));
        }
        if (!fehler) {
            fertig();
            return QtFuture::makeReadyFuture();
        }
        // A failed print is reported, but the dialog still closes with true afterwards: the mail
        // is out, and an open dialog would invite sending it twice.
        auto gemeldet = m_dialoge.Melden(Q(Kern::Ablaeufe::Titel(*fehler).value_or("")), Q(fehler->Text));
        return danach(this, gemeldet, [fertig](const QFuture<void>&) { fertig(); });
    });
}

// ---- commands
// ----------------------------------------------------------------------------------------------

Befehl* SendenViewModel::kontoEinrichtenCommand() {
    // Created on the first call and kept, so the CONSTANT property gives QML the same object each
    // time. With this as parent it is deleted together with the dialog.
    if (!m_kontoEinrichtenCommand)
        m_kontoEinrichtenCommand = Befehl::async([this] { return KontoEinrichten(); },
                                                 [this](const QString& m) { setFehler(m); }, {}, this);
    return m_kontoEinrichtenCommand;
}

Befehl* SendenViewModel::empfaengerAnlegenCommand() {
    // EmpfaengerAnlegen() fetches the database outside its own try blocks; the second function
    // gives the command a place to report such errors.
    if (!m_empfaengerAnlegenCommand)
        m_empfaengerAnlegenCommand = Befehl::async([this] { return EmpfaengerAnlegen(); },
                                                   [this](const QString& m) { setFehler(m); }, {}, this);
    return m_empfaengerAnlegenCommand;
}

Befehl* SendenViewModel::abbrechenCommand() {
    if (!m_abbrechenCommand)
        m_abbrechenCommand = Befehl::sync(
            [this] {
                // While a send is running the command does nothing, in step with darfSchliessen().
                // Otherwise it closes with false, which tells the caller that no mail went out.
                if (!m_arbeitet)
                    emit schliessen(false);
            },
            [this](const QString& m) { setFehler(m); }, {}, this);
    return m_abbrechenCommand;
}

Befehl* SendenViewModel::sendenCommand() {
    // Senden() returns one future for the whole chain, including message boxes and the optional
    // print.
    if (!m_sendenCommand)
        m_sendenCommand =
            Befehl::async([this] { return Senden(); }, [this](const QString& m) { setFehler(m); }, {}, this);
    return m_sendenCommand;
}

} // namespace Ordavin::ViewModels
