/*
 * Drives the dialog that takes over data from an older database. Pruefen() tests the entered
 * access and shows what was found; Uebernehmen() performs the transfer and ends with a summary.
 * Both run their work on the thread pool, which returns an Ausgang and never touches the dialog;
 * the continuation given to danach() puts that result into the properties. m_arbeitet spans each
 * run and blocks a second check and closing, while m_fertig marks a completed transfer and becomes
 * the dialog's result.
 */
#include "UebernahmeViewModel.h"

#include "Fehlertext.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Rueckweg.h"

#include <Ordavin.Kern/Altdaten/AltdatenFehler.h>
#include <Ordavin.Kern/Altdaten/Altdatenbank.h>
#include <Ordavin.Kern/Altdaten/Altdatenuebernahme.h>
#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace Ordavin::ViewModels {
namespace {

using Kern::Altdaten::AltZugang;

/// The outcome of work on the thread pool: a message for `Fehler`, or what the dialog shows.
struct Ausgang {
    // The return statements below fill these fields by position, so their order matters. Each
    // return sets exactly one of them.
    std::optional<QString> Fehler;
    std::optional<QString> Bestand;
    std::optional<Kern::Altdaten::UebernahmeErgebnis> Ergebnis;
};

// The arg() calls fill the markers in ascending order, so they must stay in the order of the
// sentence.
QString Bestandszeile(const Kern::Altdaten::AltBestand& b) {
    return QStringLiteral("Gefunden: %1 Rezepte, %2 Behandler, %3 Empfänger, %4 Textbausteine, %5 Favoriten, "
                          "%6 E-Mails im Verlauf, %7 Notizen.")
        .arg(b.Rezepte)
        .arg(b.Behandler)
        .arg(b.Empfaenger)
        .arg(b.Textbausteine)
        .arg(b.Favoriten)
        .arg(b.Versand)
        .arg(b.Notizen);
}

// Appends one bullet, or nothing for a count below 1. A count of 1 with "Notiz" and "Notizen"
// gives "• 1 Notiz", a count of 3 gives "• 3 Notizen"; `anhang` follows directly, so it brings its
// own leading space or comma.
void Zeile(QStringList& zeilen, std::int32_t anzahl, const QString& einzahl, const QString& mehrzahl,
           const QString& anhang = {}) {
    if (anzahl < 1)
        return;
    zeilen << QStringLiteral("• %1 %2%3").arg(anzahl).arg(anzahl == 1 ? einzahl : mehrzahl, anhang);
}

} // namespace

UebernahmeViewModel::UebernahmeViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)) {
    const auto& standard = AltZugang::Standard();
    std::optional<Kern::Altdaten::AltKonfiguration> konfiguration;
    if (m_umgebung->AltKonfigurationLesen)
        konfiguration = m_umgebung->AltKonfigurationLesen();
    // Server and port are taken over independently: a configuration with only a port keeps the
    // standard server and uses that port. The hint about a suggestion appears only when the server
    // came from the configuration.
    const bool mitServer = konfiguration && konfiguration->Server;
    m_server = Q(mitServer ? *konfiguration->Server : standard.Server);
    m_port = konfiguration && konfiguration->Port ? *konfiguration->Port : standard.Port;
    m_datenbankname = Q(standard.Datenbank);
    m_benutzer = Q(standard.Benutzer);
    if (mitServer)
        m_vorschlagHinweis = QString::fromUtf8(Vorschlag);

    const auto fehler = [this](const QString& meldung) { setFehler(meldung); };
    m_pruefenCommand = Befehl::async([this] { return Pruefen(); }, fehler, {}, this);
    m_uebernehmenCommand = Befehl::async([this] { return Uebernehmen(); }, fehler, {}, this);
    m_zumachenCommand = Befehl::sync([this] { Zumachen(); }, fehler, {}, this);
}

AltZugang UebernahmeViewModel::Zugang() const {
    AltZugang zugang;
    zugang.Server = m_server.trimmed().toStdString();
    zugang.Port = m_port ? static_cast<std::int32_t>(std::trunc(*m_port)) : AltZugang::Standard().Port;
    zugang.Datenbank = m_datenbankname.trimmed().toStdString();
    zugang.Benutzer = m_benutzer.trimmed().toStdString();
    zugang.Kennwort = m_kennwort.toStdString();
    return zugang;
}

QFuture<void> UebernahmeViewModel::Pruefen() {
    if (m_arbeitet)
        return QtFuture::makeReadyFuture();
    setFehler(std::nullopt);
    setBestand(std::nullopt);
    setArbeitet(true);
    // Zugang() is evaluated in the capture, before the work starts, so the pool thread reads no
    // member of the dialog.
    return danach(this, QtConcurrent::run([zugang = Zugang()]() -> Ausgang {
                      try {
                          Kern::Altdaten::Altdatenbank altdatenbank(zugang);
                          if (const auto meldung = altdatenbank.Pruefen({}))
                              return {Q(*meldung), {}, {}};
                          return {{}, Bestandszeile(altdatenbank.Bestand({})), {}};
                      } catch (const Kern::Altdaten::AltdatenFehler& fehler) {
                          return {Q(fehler.what()), {}, {}};
                      } catch (const std::exception& fehler) {
                          // A failed count or column query comes as the client's own error; it must not
                          // escape the check.
                          return {QStringLiteral("Die Datenbank von Sorvenic ließ sich nicht prüfen (%1).")
                                      .arg(Fehlertext(fehler)),
                                  {},
                                  {}};
                      }
                  }),
                  [this](const Ausgang& ausgang) {
                      // The old message was cleared at the start, so only a new one needs setting.
                      // On failure `Bestand` is empty and no count line is shown.
                      if (ausgang.Fehler)
                          setFehler(ausgang.Fehler);
                      setBestand(ausgang.Bestand);
                      setArbeitet(false);
                  });
}

// Fetches the database first and returns early if that fails, before m_arbeitet is set; the dialog
// then stays closable and a previous result stays visible. After that it resets the display,
// starts the library and leaves the rest to the pool.
QFuture<void> UebernahmeViewModel::Uebernehmen() {
    if (!kannStarten())
        return QtFuture::makeReadyFuture();
    std::shared_ptr<Kern::Datenbank::Datenbank> datenbank;
    try {
        datenbank = m_umgebung->Datenbank();
    } catch (const std::exception& fehler) {
        setFehler(
            QStringLiteral("Die Übernahme brach ab (%1). Schon Übernommenes bleibt; ein neuer Versuch holt "
                           "nur den Rest.")
                .arg(Fehlertext(fehler)));
        return QtFuture::makeReadyFuture();
    }
    if (!datenbank) {
        setFehler(QString::fromUtf8(KeineDatenbank));
        return QtFuture::makeReadyFuture();
    }
    setFehler(std::nullopt);
    setErgebnis({});
    setArbeitet(true);
    setSchritt(QStringLiteral("Verbinden"));
    setProzent(0);

    // Reports are delivered through Rueckweg() rather than the dialog, so they can still arrive
    // after the dialog is gone; the QPointer check then drops them.
    const QPointer<UebernahmeViewModel> dialog(this);
    // Every report reaches the UI thread as a queued call, in the order of the reports.
    const auto melden = [dialog](QString schritt, std::optional<int> prozent) {
        QMetaObject::invokeMethod(
            Rueckweg(),
            [dialog, schritt = std::move(schritt), prozent] {
                if (!dialog)
                    return;
                dialog->setSchritt(schritt);
                // A report without a percentage changes the step's name only and leaves the
                // progress where it was.
                if (prozent)
                    dialog->setProzent(*prozent);
            },
            Qt::QueuedConnection);
    };
    auto bibliotheksstart = m_umgebung->BibliothekStarten();
    // The lambda holds shared pointers to the environment and the database, which keeps both alive
    // until the work ends, even if the dialog is destroyed earlier.
    return danach(
        this,
        QtConcurrent::run([umgebung = m_umgebung, datenbank, zugang = Zugang(), melden,
                           bibliotheksstart]() mutable -> Ausgang {
            try {
                // The target database is checked and set up before the old one is opened; a
                // message from either check ends the run before anything is transferred.
                if (const auto meldung = datenbank->PruefenUndEinrichten({}))
                    return {Q(*meldung), {}, {}};
                melden(QStringLiteral("Bibliothek öffnen"), std::nullopt);
                // Blocks only this pool thread. The library is fetched further down, after its
                // start has finished.
                bibliotheksstart.waitForFinished();
                Kern::Altdaten::Altdatenbank altdatenbank(zugang);
                if (const auto meldung = altdatenbank.Pruefen({}))
                    return {Q(*meldung), {}, {}};
                const auto schluessel = umgebung->PraxisschluesselSicherstellen({});
                const auto bibliothek = umgebung->Bibliothek();
                Kern::Altdaten::Altdatenuebernahme uebernahme(
                    altdatenbank, *datenbank, bibliothek.get(), [schluessel] { return schluessel; },
                    umgebung->Einstellungen().Name());
                auto ergebnis = uebernahme.Ausfuehren(
                    [&](const Kern::Altdaten::UebernahmeStand& s) { melden(Q(s.Schritt), s.Prozent); }, {});
                return {{}, {}, std::move(ergebnis)};
            } catch (const Kern::Altdaten::AltdatenFehler& fehler) {
                // This type and the next carry texts that are shown unchanged. Handlers are tried
                // in order, so both must stand before the general one, which wraps the reason in a
                // sentence of its own.
                return {Q(fehler.what()), {}, {}};
            } catch (const Kern::Sicherheit::PraxisschluesselFehler& fehler) {
                return {Q(fehler.what()), {}, {}};
            } catch (const std::exception& fehler) {
                return {QStringLiteral("Die Übernahme brach ab (%1). Schon Übernommenes bleibt; ein neuer "
                                       "Versuch holt nur den Rest.")
                            .arg(Fehlertext(fehler)),
                        {},
                        {}};
            }
        }),
        [this](const Ausgang& ausgang) {
            if (ausgang.Ergebnis) {
                setErgebnis(Zusammenfassung(*ausgang.Ergebnis));
                setSchritt(QStringLiteral("Fertig"));
                setProzent(100);
                // Set before m_arbeitet falls, so the view never sees an idle dialog whose
                // transfer still counts as unfinished.
                setFertig(true);
            } else {
                setFehler(ausgang.Fehler);
            }
            setArbeitet(false);
        });
}

// Does nothing during a run. Otherwise the dialog closes with true after a completed transfer and
// with false if there was none, even after a successful check.
void UebernahmeViewModel::Zumachen() {
    if (m_arbeitet)
        return;
    emit schliessen(m_fertig);
}

// Builds the result lines: a heading that depends on whether anything new arrived, a bullet for
// each kind with a count, then the number of entries already present and the notes from the
// transfer. Five favourites with two to check give "• 5 Favoriten, davon 2 zum Prüfen markiert
// (Stammdaten › Favoriten)".
QStringList UebernahmeViewModel::Zusammenfassung(const Kern::Altdaten::UebernahmeErgebnis& e) {
    QStringList zeilen;
    zeilen << (e.Neu() != 0 ? QStringLiteral("Übernommen:")
                            : QStringLiteral("Es gab nichts Neues zu übernehmen."));
    Zeile(zeilen, e.Rezepte, QStringLiteral("Rezept"), QStringLiteral("Rezepte"),
          QStringLiteral(
              " (als Text, nur zum Ansehen und Drucken; „Als neues Rezept übernehmen“ macht daraus ein "
              "neues)"));
    Zeile(zeilen, e.Behandler, QStringLiteral("Behandler"), QStringLiteral("Behandler"));
    Zeile(zeilen, e.Empfaenger, QStringLiteral("Empfänger"), QStringLiteral("Empfänger"));
    Zeile(zeilen, e.Textbausteine, QStringLiteral("Textbaustein"), QStringLiteral("Textbausteine"));
    Zeile(zeilen, e.Favoriten, QStringLiteral("Favorit"), QStringLiteral("Favoriten"),
          e.FavoritenZuPruefen >= 1
              ? QStringLiteral(", davon %1 zum Prüfen markiert (Stammdaten › Favoriten)")
                    .arg(e.FavoritenZuPruefen)
              : QString());
    Zeile(zeilen, e.Versand, QStringLiteral("E-Mail im Verlauf"), QStringLiteral("E-Mails im Verlauf"));
    Zeile(zeilen, e.Notizen, QStringLiteral("Notiz"), QStringLiteral("Notizen"));
    if (e.SchonDa >= 1)
        zeilen << QStringLiteral(
                      "%1 Einträge waren schon von einer früheren Übernahme da und sind nicht doppelt "
                      "gekommen.")
                      .arg(e.SchonDa);
    for (const auto& hinweis : e.Hinweise)
        zeilen << Q(hinweis);
    return zeilen;
}

// Like the setters below, it returns on an equal value, so a binding that writes back what it just
// read triggers no further signal.
void UebernahmeViewModel::setServer(const QString& wert) {
    if (wert == m_server)
        return;
    m_server = wert;
    emit serverChanged();
}

void UebernahmeViewModel::setPort(const std::optional<double>& wert) {
    if (wert == m_port)
        return;
    m_port = wert;
    emit portChanged();
}

// Turns the view's loosely typed value into a port or none. Empty or non-numeric input becomes
// none, for which Zugang() uses the standard port. NaN must be filtered out too: it never equals
// itself, so setPort() would signal a change each time.
void UebernahmeViewModel::setPortWert(const QVariant& wert) {
    bool zahl = false;
    const double d = wert.toDouble(&zahl);
    setPort(wert.isValid() && !wert.isNull() && zahl && std::isfinite(d) ? std::optional<double>(d)
                                                                         : std::nullopt);
}

void UebernahmeViewModel::setDatenbankname(const QString& wert) {
    if (wert == m_datenbankname)
        return;
    m_datenbankname = wert;
    emit datenbanknameChanged();
}

void UebernahmeViewModel::setBenutzer(const QString& wert) {
    if (wert == m_benutzer)
        return;
    m_benutzer = wert;
    emit benutzerChanged();
}

void UebernahmeViewModel::setKennwort(const QString& wert) {
    if (wert == m_kennwort)
        return;
    m_kennwort = wert;
    emit kennwortChanged();
}

// hatBestand has its own signal and must be announced together with the text.
void UebernahmeViewModel::setBestand(const std::optional<QString>& wert) {
    if (wert == m_bestand)
        return;
    m_bestand = wert;
    emit bestandChanged();
    emit hatBestandChanged();
}

// Closing and starting both depend on this flag, so their signals go out with it; without them the
// view would keep stale button states.
void UebernahmeViewModel::setArbeitet(bool wert) {
    if (wert == m_arbeitet)
        return;
    m_arbeitet = wert;
    emit arbeitetChanged();
    emit darfSchliessenChanged();
    emit kannStartenChanged();
}

// A finished transfer also affects whether another may start, hence the second signal.
void UebernahmeViewModel::setFertig(bool wert) {
    if (wert == m_fertig)
        return;
    m_fertig = wert;
    emit fertigChanged();
    emit kannStartenChanged();
}

void UebernahmeViewModel::setSchritt(const std::optional<QString>& wert) {
    if (wert == m_schritt)
        return;
    m_schritt = wert;
    emit schrittChanged();
}

// Repeated reports of the same percentage stop here and cause no update in the view.
void UebernahmeViewModel::setProzent(int wert) {
    if (wert == m_prozent)
        return;
    m_prozent = wert;
    emit prozentChanged();
}

void UebernahmeViewModel::setErgebnis(const QStringList& wert) {
    if (wert == m_ergebnis)
        return;
    m_ergebnis = wert;
    emit ergebnisChanged();
}

} // namespace Ordavin::ViewModels
