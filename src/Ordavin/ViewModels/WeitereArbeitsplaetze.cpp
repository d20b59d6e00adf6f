/*
 * Reads, creates and replaces the practice key on the thread pool and turns the outcome into the
 * state, code, hint and message that the page shows. The stored key state is the shared centre:
 * showing the code and loading the state both write it, while the warning, its title and the hint
 * are derived from it. Each continuation runs with this object as its context, and the pool work
 * itself never touches the object.
 */
#include "WeitereArbeitsplaetze.h"

#include "Fehlertext.h"
#include "Fortsetzung.h"
#include "Laufausgang.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/Cancellation.h>

namespace Ordavin::ViewModels {

WeitereArbeitsplaetze::WeitereArbeitsplaetze(std::shared_ptr<Arbeitsumgebung> umgebung,
                                             Dialoge::IDialoge& dialoge, bool ersterStart,
                                             std::function<bool()> verbunden, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge), m_ersterStart(ersterStart),
      m_verbunden(std::move(verbunden)), m_code(new EinrichtungscodeViewModel(this)) {
    // All four commands report their errors as the message of the code, so a new message replaces
    // the one before, whichever command it came from.
    const auto codeMeldung = [this](const QString& meldung) { m_code->setMeldung(meldung); };
    m_codeZeigenBefehl = Befehl::async([this] { return CodeZeigen(); }, codeMeldung, {}, this);
    m_codeKopierenBefehl =
        Befehl::async([this] { return m_code->Kopieren(m_dialoge); }, codeMeldung, {}, this);
    m_codeSpeichernBefehl =
        Befehl::async([this] { return m_code->Speichern(m_dialoge); }, codeMeldung, {}, this);
    m_schluesselNeuAnlegenBefehl =
        Befehl::async([this] { return SchluesselNeuAnlegen(); }, codeMeldung, {}, this);
}

QVariant WeitereArbeitsplaetze::schluesselstand() const {
    if (!m_schluesselstand)
        return {};
    return static_cast<int>(*m_schluesselstand);
}

// An unknown state and `NochKeiner` are no problem: an empty optional equals neither of the two
// values compared here.
bool WeitereArbeitsplaetze::schluesselProblem() const {
    return !m_ersterStart && (m_schluesselstand == Stand::Fehlt || m_schluesselstand == Stand::Anderer);
}

// Every state but `Anderer` gets the text for a missing key, so the title only means something
// while `schluesselProblem` is true.
QString WeitereArbeitsplaetze::schluesselTitel() const {
    return m_schluesselstand == Stand::Anderer
               ? QStringLiteral("Dieser Arbeitsplatz hat einen anderen Praxisschlüssel als die Praxis")
               : QStringLiteral("Diesem Arbeitsplatz fehlt der Praxisschlüssel");
}

QFuture<void> WeitereArbeitsplaetze::CodeZeigen() {
    // The work captures the shared environment and not `this`, so the environment stays alive
    // until the run ends, even if the page is gone by then.
    auto stand = QtConcurrent::run([umgebung = m_umgebung]() {
        auto stand = umgebung->PraxisschluesselStand({});
        // A key is made only when the practice has none; a missing or different key at this
        // workstation must not lead to a new one here.
        if (stand == Stand::NochKeiner) {
            try {
                umgebung->PraxisschluesselSicherstellen({});
            } catch (const Velmora::Core::OperationCanceled&) {
                // A cancellation ends the whole run; any other failure is swallowed, and the code
                // is still attempted.
                throw;
            } catch (...) {
                // The code is then made with the state as it reads now.
            }
            // Read again whether or not creating worked, so that the result reflects what is
            // stored now.
            stand = umgebung->PraxisschluesselStand({});
        }
        return stand;
    });
    return danach(this, stand, [this](QFuture<std::optional<Stand>> lauf) {
        Laufausgang(lauf);
        // An empty result keeps the state known before.
        if (const auto stand = lauf.result())
            setSchluesselstand(stand);
        // The argument is false only for `Anderer`; a missing or still unknown key state passes
        // true.
        const auto code = m_umgebung->EinrichtungscodeErstellen(m_schluesselstand != Stand::Anderer);
        if (!code) {
            // The earlier code and hint are withdrawn first, so that no old code stands beside the
            // message that none can be made.
            m_code->Setzen(std::nullopt);
            setCodeHinweis(std::nullopt);
            m_code->setMeldung(QStringLiteral(
                "Der Code lässt sich an diesem Arbeitsplatz nicht erstellen: Das Datenbank-Kennwort ist hier "
                "nicht zu öffnen. Bitte an einem anderen Arbeitsplatz holen oder das Kennwort oben neu "
                "eintragen."));
            return;
        }
        m_code->Setzen(QString::fromStdString(code->AlsText()));
        m_code->setSichtbar(true);
        // Stays empty when the code carries the key, and also when it does not but the state is
        // neither `Anderer` nor `Fehlt`. Setting the empty value removes the hint of an earlier
        // run.
        std::optional<QString> hinweis;
        if (!code->Praxisschluessel && m_schluesselstand == Stand::Anderer)
            hinweis =
                QStringLiteral("Der Code enthält keinen Praxisschlüssel, weil der dieses Arbeitsplatzes "
                               "nicht zur Praxis passt. Ein neuer Arbeitsplatz kann damit Rezepte "
                               "schreiben, aber keine Mails senden – den Code dafür an einem "
                               "Arbeitsplatz holen, der schon sendet.");
        else if (!code->Praxisschluessel && m_schluesselstand == Stand::Fehlt)
            hinweis =
                QStringLiteral("Der Code enthält den Praxisschlüssel nicht, weil er diesem Arbeitsplatz "
                               "fehlt. Ein neuer Arbeitsplatz kann damit Rezepte schreiben, aber keine "
                               "Mails senden – den Code dafür an einem Arbeitsplatz holen, der schon "
                               "sendet.");
        setCodeHinweis(hinweis);
    });
}

QFuture<void> WeitereArbeitsplaetze::SchluesselstandLaden() {
    // The future is finished at once and the stored state stays as it is. In the first setup
    // `m_verbunden` is not even asked.
    if (m_ersterStart || !m_verbunden())
        return QtFuture::makeReadyFuture();
    auto stand = QtConcurrent::run([umgebung = m_umgebung] { return umgebung->PraxisschluesselStand({}); });
    // Unlike in `CodeZeigen`, an empty result is stored too and makes the state unknown again.
    return danach(this, stand, [this](const std::optional<Stand>& stand) { setSchluesselstand(stand); });
}

QFuture<void> WeitereArbeitsplaetze::SchluesselNeuAnlegen() {
    const auto text = QStringLiteral("Nur, wenn kein Arbeitsplatz der Praxis den Praxisschlüssel mehr hat. "
                                     "Sonst bitte dort den Einrichtungscode "
                                     "holen.\n\nEin neuer Schlüssel gilt für die ganze Praxis:\n• Die "
                                     "Mailkennwörter aller Behandler (Stammdaten › "
                                     "Behandler) bitte neu eintragen.\n• Die übrigen Arbeitsplätze brauchen "
                                     "danach den neuen Einrichtungscode.");
    auto frage = m_dialoge.Fragen(QStringLiteral("Neuen Praxisschlüssel anlegen?"), text,
                                  QStringLiteral("Neu anlegen"), QStringLiteral("Abbrechen"));
    // Declining ends the command without touching key, code or message.
    return danach(this, frage, [this](bool neu) {
        if (!neu)
            return QtFuture::makeReadyFuture();
        auto ersetzt = QtConcurrent::run([umgebung = m_umgebung] { umgebung->PraxisschluesselErsetzen({}); });
        // Loading follows the replacement, so that the warning is judged against the new key and
        // not the old one.
        auto geladen = danach(this, ersetzt, [this] { return SchluesselstandLaden(); });
        // This step takes the future instead of a value, so that it can handle the failure of an
        // earlier step itself.
        return danach(this, geladen, [this](QFuture<void> lauf) {
            try {
                Laufausgang(lauf);
                // A code shown until now was made before the new key and must not be passed on.
                // After a failure it stays visible, because `Laufausgang` comes first.
                m_code->Setzen(std::nullopt);
                setCodeHinweis(std::nullopt);
                m_code->setMeldung(
                    QStringLiteral("Ein neuer Praxisschlüssel gilt jetzt. Bitte Mailkennwörter "
                                   "neu eintragen und den übrigen Arbeitsplätzen den neuen "
                                   "Einrichtungscode geben."));
            } catch (const Velmora::Core::OperationCanceled&) {
                // A cancellation is passed on and not shown as a failure to create the key.
                throw;
            } catch (const std::exception& fehler) {
                m_code->setMeldung(QStringLiteral("Der neue Praxisschlüssel ließ sich nicht anlegen (") +
                                   Fehlertext(fehler) +
                                   QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar "
                                                  "ist."));
            }
        });
    });
}

} // namespace Ordavin::ViewModels
