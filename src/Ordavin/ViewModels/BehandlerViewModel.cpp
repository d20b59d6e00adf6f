/*
 * Fills the practitioner form from a stored record or leaves it at its defaults, then either saves
 * what was typed or mails a test message through the account in the form. Saving and testing both
 * go through zusammenbauen, which checks the form and yields a record, or an empty optional once
 * the message for the user is set. Encrypting, storing and sending run on the thread pool, and
 * danach chains the steps that take their results back into the members. m_arbeitet is shared by
 * both actions and by cancelling: it is set before the chain starts and has to be reset on each
 * way out of it.
 */
#include "BehandlerViewModel.h"

#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"

#include <Ordavin.Kern/Krypto/SchluesselFehler.h>
#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace Ordavin::ViewModels {
namespace {

using Kern::Modell::Behandler;
using Kern::Modell::SmtpSicherheit;
using Kern::Modell::SmtpZugang;

// Blanks alone count as not filled in, for the form checks as well as for deciding whether a mail
// account is wanted.
bool leer(const QString& text) {
    return text.trimmed().isEmpty();
}

/// The password encrypted with the practice key, or the German reason why the key cannot be had.
struct Verschluesselung {
    // The worker in zusammenbauen sets exactly one of the two, and the continuation looks at
    // schluesselfehler before it uses kennwort.
    std::optional<std::string> kennwort;
    std::optional<std::string> schluesselfehler;
};

QString speicherfehler(std::exception_ptr fehler) {
    return QStringLiteral("Der Behandler ließ sich nicht speichern (") + Befehl::meldungAus(fehler) +
           QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");
}

// Covers exceptions only. A send that fails with a status brings its own text, which testnachricht
// shows unchanged.
QString testfehler(std::exception_ptr fehler) {
    return QStringLiteral("Die Testnachricht ging nicht (") + Befehl::meldungAus(fehler) +
           QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");
}

} // namespace

BehandlerViewModel::BehandlerViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                       std::optional<Kern::Modell::Behandler> behandler, bool istErster,
                                       QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_behandler(std::move(behandler)),
      m_istErster(istErster) {
    // The order matters: the port is set before the security choice, so that an account with TLS runs
    // the port rule once.
    setKennwort(QString());
    if (m_behandler) {
        const auto& b = *m_behandler;
        setName(Q(b.Name));
        setPraxiszeilen(Q(b.Praxiszeilen.value_or("")));
        setOrt(Q(b.Ort.value_or("")));
        setMailSignatur(Q(b.MailSignatur.value_or("")));
        if (b.Smtp) {
            const auto& konto = *b.Smtp;
            setServer(Q(konto.Server));
            setPort(konto.Port);
            // An account stored with TLS on 465 already has the matching port here, and one on
            // 2525 keeps it. StartTLS is the initial state, so for such an account this call
            // changes nothing.
            setIstTls(konto.Sicherheit == SmtpSicherheit::Tls);
            setBenutzer(Q(konto.Benutzer.value_or("")));
            setAbsenderName(Q(konto.AbsenderName.value_or("")));
            setAbsenderAdresse(Q(konto.AbsenderAdresse));
        }
    }

    // Receives what escapes the actions' own handling, so it ends in the same message as a form
    // mistake.
    const auto zeigen = [this](const QString& meldung) { setFehler(meldung); };
    // Each command blocks only itself while it runs. With no condition passed, it is m_arbeitet
    // that keeps saving, testing and cancelling from overlapping.
    m_speichernCommand = Befehl::async([this] { return speichern(); }, zeigen, {}, this);
    m_testnachrichtCommand = Befehl::async([this] { return testnachricht(); }, zeigen, {}, this);
    m_abbrechenCommand = Befehl::sync(
        [this] {
            if (!m_arbeitet)
                emit schliessen(false);
        },
        zeigen, {}, this);
}

QString BehandlerViewModel::titel() const {
    return m_behandler ? QStringLiteral("Behandler bearbeiten") : QStringLiteral("Behandler anlegen");
}

QString BehandlerViewModel::kennwortHinweis() const {
    // Depends only on m_behandler, which is const, so the property can be CONSTANT. The text about
    // keeping the password appears only when there is one to keep.
    if (m_behandler && m_behandler->Smtp && m_behandler->Smtp->KennwortVerschluesselt)
        return QStringLiteral(
            "Leer lassen, um das bisherige Kennwort zu behalten. Es steht nur verschlüsselt in "
            "der Datenbank.");
    return QStringLiteral("Steht nur verschlüsselt in der Datenbank.");
}

std::optional<std::string> BehandlerViewModel::Leer(const QString& text) {
    const QString rein = text.trimmed();
    if (rein.isEmpty())
        return std::nullopt;
    return rein.toStdString();
}

std::int32_t BehandlerViewModel::Portnummer(const std::optional<double>& port) {
    // NaN is replaced first because clamp would let it through, and the clamp comes before the
    // cast because converting a double outside the integer's range is undefined. None gives 587,
    // 0.5 gives 1, 465.9 gives 465 and 70000 gives 65535.
    const double zahl = port && !std::isnan(*port) ? *port : StartTlsPort;
    return static_cast<std::int32_t>(std::trunc(std::clamp(zahl, 1.0, 65535.0)));
}

QVariant BehandlerViewModel::portWert() const {
    return m_port ? QVariant(*m_port) : QVariant();
}

void BehandlerViewModel::setPortWert(const QVariant& wert) {
    bool zahl = false;
    const double d = wert.toDouble(&zahl);
    // Undefined, null and text that is not a number all empty the port instead of turning into 0.
    setPort(wert.isValid() && !wert.isNull() && zahl ? std::optional(d) : std::nullopt);
}

void BehandlerViewModel::setIstTls(bool wert) {
    if (m_istTls == wert)
        return;
    // One flag backs both properties, so both signals are due whichever setter was used. It
    // changes before the port rule runs, since the rule reads it.
    m_istTls = wert;
    // The port follows before the choice itself is announced.
    emit istStartTlsChanged();
    portRegel();
    emit istTlsChanged();
}

void BehandlerViewModel::portRegel() {
    // Switching to TLS turns 587 into 465 and switching back reverses that, while 2525 is left
    // alone.
    if (m_port && *m_port != StartTlsPort && *m_port != TlsPort)
        return;
    const double ziel = m_istTls ? TlsPort : StartTlsPort;
    // An empty port never equals the target, so a cleared field is filled in below.
    if (m_port == ziel)
        return;
    setPort(ziel);
}

QFuture<std::optional<Kern::Modell::Behandler>> BehandlerViewModel::zusammenbauen() {
    using Ergebnisart = std::optional<Behandler>;
    // Removes the message of an earlier attempt, so that whatever stands there afterwards belongs
    // to this one.
    setFehler(std::nullopt);
    if (leer(m_name)) {
        setFehler(
            QStringLiteral("Bitte den Namen eintragen, wie er auf dem Rezept stehen soll (z. B. Dr. med. "
                           "Anna Berger)."));
        return QtFuture::makeReadyFuture(Ergebnisart());
    }
    // Port, security choice and sender name do not count, as the port is filled in from the start.
    // Emptying these four fields therefore removes a stored account.
    const bool kontoGewuenscht =
        !leer(m_server) || !leer(m_absenderAdresse) || !leer(m_benutzer) || !leer(m_kennwort);
    if (kontoGewuenscht) {
        if (leer(m_server)) {
            setFehler(QStringLiteral("Bitte den Postausgangsserver eintragen (steht in den Unterlagen des "
                                     "E-Mail-Anbieters, z. B. smtp.beispielpost.de)."));
            return QtFuture::makeReadyFuture(Ergebnisart());
        }
        if (!Kern::Mail::MailVersand::AdresseGueltig(m_absenderAdresse.toStdString())) {
            setFehler(QStringLiteral("Bitte die eigene E-Mail-Adresse als Absender eintragen (z. B. "
                                     "praxis@dr-berger.de)."));
            return QtFuture::makeReadyFuture(Ergebnisart());
        }
    }

    // The record is built from the form as it was checked, also when the key takes a while.
    Behandler satz = m_behandler.value_or(Behandler{});
    // Starting from the stored record keeps what the form does not show, such as Standard; only a
    // new record takes that from m_istErster.
    if (!m_behandler)
        satz.Standard = m_istErster;
    satz.Name = m_name.trimmed().toStdString();
    satz.Praxiszeilen = Leer(m_praxiszeilen);
    satz.Ort = Leer(m_ort);
    satz.MailSignatur = Leer(m_mailSignatur);
    // The copied account is dropped first, so it cannot survive when the account fields were
    // emptied. Both ways out below put konto in its place.
    satz.Smtp.reset();
    std::optional<SmtpZugang> konto;
    if (kontoGewuenscht) {
        konto.emplace();
        konto->Server = m_server.trimmed().toStdString();
        konto->Port = Portnummer(m_port);
        konto->Sicherheit = m_istTls ? SmtpSicherheit::Tls : SmtpSicherheit::StartTls;
        konto->Benutzer = Leer(m_benutzer);
        // Carries the stored password over in its encrypted form, which is how an empty password
        // field keeps it. A newly typed one replaces it further down.
        konto->KennwortVerschluesselt =
            m_behandler && m_behandler->Smtp ? m_behandler->Smtp->KennwortVerschluesselt : std::nullopt;
        konto->AbsenderName = Leer(m_absenderName);
        konto->AbsenderAdresse = m_absenderAdresse.trimmed().toStdString();
    }
    // A password is taken as typed: blanks are part of it, and the practice key is made sure of for it.
    if (m_kennwort.isEmpty()) {
        // Without a new password no key is needed, so the record is ready at once and no worker
        // starts.
        satz.Smtp = std::move(konto);
        return QtFuture::makeReadyFuture(Ergebnisart(std::move(satz)));
    }

    // The worker gets its own copies and touches no member, so typing in the form meanwhile cannot
    // disturb it.
    auto verschluesselung = QtConcurrent::run([umgebung = m_umgebung,
                                               kennwort = m_kennwort.toStdString()]() -> Verschluesselung {
        // Only the two key errors become a text for the form. Anything else travels on through the
        // future, and the caller words it as a failed save or test.
        try {
            const auto schluessel = umgebung->PraxisschluesselSicherstellen({});
            return {Kern::Sicherheit::Praxisschluessel::Verschluesseln(kennwort, schluessel), std::nullopt};
        } catch (const Kern::Sicherheit::PraxisschluesselFehler& fehler) {
            return {std::nullopt, fehler.what()};
        } catch (const Kern::Krypto::SchluesselFehler& fehler) {
            return {std::nullopt, fehler.what()};
        }
    });
    return danach(this, verschluesselung,
                  [this, satz = std::move(satz),
                   konto = std::move(konto)](Verschluesselung ergebnis) mutable -> Ergebnisart {
                      if (ergebnis.schluesselfehler) {
                          setFehler(Q(*ergebnis.schluesselfehler));
                          return Ergebnisart();
                      }
                      // There may be no account here: a password of blanks alone does not ask for
                      // one, yet it is not empty and so reaches this point.
                      if (konto)
                          konto->KennwortVerschluesselt = std::move(ergebnis.kennwort);
                      satz.Smtp = std::move(konto);
                      return Ergebnisart(std::move(satz));
                  });
}

QFuture<void> BehandlerViewModel::speichern() {
    if (m_arbeitet)
        return QtFuture::makeReadyFuture();
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    // The database is fetched before m_arbeitet is set, so the early returns have nothing to
    // reset.
    try {
        db = m_umgebung->Datenbank();
    } catch (...) {
        setFehler(speicherfehler(std::current_exception()));
        return QtFuture::makeReadyFuture();
    }
    if (!db)
        return QtFuture::makeReadyFuture();
    setArbeitet(true);
    const auto beenden = [this] { setArbeitet(false); };
    // Taking the future instead of its value lets result() throw inside the continuation, where
    // the failure can be shown and beenden still runs.
    return danach(this, zusammenbauen(), [this, db, beenden](QFuture<std::optional<Behandler>> gebaut) {
        std::optional<Behandler> satz;
        try {
            satz = gebaut.result();
        } catch (...) {
            setFehler(speicherfehler(std::current_exception()));
        }
        // Reached after an incomplete form as well as after an exception; the message is already
        // set in both cases.
        if (!satz) {
            beenden();
            return QtFuture::makeReadyFuture();
        }
        // The captured pointer keeps the database object alive until the worker is done.
        auto gespeichert =
            QtConcurrent::run([db, satz = *satz] { return db->Behandler().Speichern(satz, {}); });
        return danach(this, gespeichert, [this, beenden](QFuture<Behandler> ergebnis) {
            try {
                // Stored before schliessen is emitted, so that a listener can read Ergebnis()
                // right away.
                m_ergebnis = ergebnis.result();
            } catch (...) {
                setFehler(speicherfehler(std::current_exception()));
                beenden();
                return;
            }
            emit schliessen(true);
            beenden();
        });
    });
}

QFuture<void> BehandlerViewModel::testnachricht() {
    // Clears the previous success; zusammenbauen does the same for the error, so the two do not
    // stand side by side after a new attempt.
    setErfolg(std::nullopt);
    if (m_arbeitet)
        return QtFuture::makeReadyFuture();
    setArbeitet(true);
    const auto beenden = [this] { setArbeitet(false); };
    return danach(this, zusammenbauen(), [this, beenden](QFuture<std::optional<Behandler>> gebaut) {
        try {
            const auto satz = gebaut.result();
            if (!satz) {
                beenden();
                return QtFuture::makeReadyFuture();
            }
            // A form without any account is complete enough to save, but there is nothing to send
            // through.
            if (!satz->Smtp) {
                setFehler(QStringLiteral("Bitte zuerst das E-Mail-Konto eintragen."));
                beenden();
                return QtFuture::makeReadyFuture();
            }
            Kern::Mail::Mailauftrag auftrag;
            auftrag.Behandler = *satz;
            // The sender's own address is the recipient, so the test reaches no pharmacy.
            Kern::Modell::Empfaenger ich;
            ich.Name = satz->Name;
            ich.Email = satz->Smtp->AbsenderAdresse;
            auftrag.Empfaenger = {ich};
            auftrag.Betreff = "Testnachricht von Ordavin";
            auftrag.Nachricht = "Diese Nachricht kam über das E-Mail-Konto von " + satz->Name +
                                ". Auf demselben Weg gehen die Rezepte an die Apotheke.";
            auftrag.PdfName = "Rezept.pdf";
            auto versand = m_umgebung->Versand();
            auto gesendet = QtConcurrent::run([versand = std::move(versand), auftrag = std::move(auftrag)] {
                return versand.Senden(auftrag);
            });
            // The address is copied into the continuation because satz is gone by the time the
            // send ends.
            return danach(this, gesendet,
                          [this, beenden,
                           adresse = satz->Smtp->AbsenderAdresse](QFuture<Kern::Modell::Versandeintrag> e) {
                              try {
                                  const auto eintrag = e.result();
                                  // A send can fail without throwing: the returned entry then has
                                  // another status, and its Fehler text is shown.
                                  if (eintrag.Status == Kern::Modell::VersandStatus::Gesendet)
                                      setErfolg(QStringLiteral("Die Testnachricht ist an ") + Q(adresse) +
                                                QStringLiteral(" gegangen. Bitte im Postfach nachsehen."));
                                  else
                                      setFehler(Q(eintrag.Fehler.value_or("")));
                              } catch (...) {
                                  setFehler(testfehler(std::current_exception()));
                              }
                              beenden();
                          });
        } catch (...) {
            // Catches what fails before the send is under way, such as building the record. The
            // inner continuation handles its own errors, so each path resets m_arbeitet itself.
            setFehler(testfehler(std::current_exception()));
            beenden();
            return QtFuture::makeReadyFuture();
        }
    });
}

} // namespace Ordavin::ViewModels
