/*
 * Shows the state of the nightly backup and lets the user save the practice data to a file or
 * restore it from one. Time texts from the stored state are checked strictly and turned into
 * German wording, or shown unchanged if they do not fit. The database work runs in QtConcurrent
 * jobs, and continuations write the outcome into the message properties. m_sichertGerade marks a
 * running save or restore and is tested again after each dialog that precedes one, because other
 * actions can start while it is open. A restore first saves the present state, then replaces it,
 * then reads the backup state again.
 */
#include "Sicherungsbereich.h"

#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Laufausgang.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Ordavin/Programminfo.h"

#include <Ordavin.Kern/Ablaeufe/Praxissicherung.h>
#include <Ordavin.Kern/Sicherung/SicherungsFehler.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Core/Time.h>
#include <cstdio>
#include <filesystem>

namespace Ordavin::ViewModels {
namespace {

namespace fs = std::filesystem;
using Kern::Ablaeufe::Praxissicherung;
using Kern::Sicherung::SicherungsFehler;
using Kern::Sicherung::Sicherungsstand;

// Takes the place of the state sentence when the query ends in an exception.
const QString KeineVerbindung =
    QStringLiteral("Der Stand der Sicherung ist gerade nicht zu lesen (keine Verbindung zur Datenbank).");

// The local time as it stands in file names: "yyyy-MM-dd-HHmmss".
std::string Zeitstempel() {
    const auto jetzt = Velmora::Core::LocalNow();
    // Rounding down to whole days gives midnight, and the difference to it is the time of day:
    // 07:08:09 becomes "070809". The zero padding gives names of equal length that sort by time.
    const auto tag = std::chrono::floor<std::chrono::days>(jetzt);
    const std::chrono::year_month_day datum{tag};
    const Velmora::Core::TimeOfDay zeit(std::chrono::duration_cast<std::chrono::seconds>(jetzt - tag));
    // The pattern yields 17 characters plus the terminator for a four-digit year, which fits;
    // snprintf would cut off anything longer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u-%02d%02d%02d", static_cast<int>(datum.year()),
                  static_cast<unsigned>(datum.month()), static_cast<unsigned>(datum.day()), zeit.Hours(),
                  zeit.Minutes(), zeit.Seconds());
    return text;
}

// "yyyy-MM-dd HH:mm[:ss]" as the invariant culture writes it; none for any other text.
bool Zahl(std::string_view text, std::size_t von, std::size_t laenge, int& wert) {
    // Reads exactly laenge digits starting at von and refuses a range that runs past the end.
    // After false, wert may hold a partial number and must not be used. The callers ask for two or
    // four digits, so the value stays at 9999 or below.
    if (von + laenge > text.size())
        return false;
    wert = 0;
    for (std::size_t i = von; i < von + laenge; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // For "45" the value goes from 0 to 4 and then to 45.
        wert = wert * 10 + (text[i] - '0');
    }
    return true;
}

// Accepts three lengths after trimming: 10 for a date alone, 16 with hours and minutes, 19 with
// seconds. A date alone gives midnight. Anything else gives none, including trailing text.
std::optional<std::pair<std::chrono::year_month_day, Velmora::Core::TimeOfDay>>
Zeitpunkt(std::string_view text) {
    text = Velmora::Core::Text::Trim(text);
    int jahr = 0, monat = 0, tag = 0, stunde = 0, minute = 0, sekunde = 0;
    // The order of the tests matters: the length is checked before positions 4 and 7 are read,
    // because the first Zahl only ensures four characters.
    if (!Zahl(text, 0, 4, jahr) || text.size() < 10 || text[4] != '-' || !Zahl(text, 5, 2, monat) ||
        text[7] != '-' || !Zahl(text, 8, 2, tag))
        return std::nullopt;
    if (text.size() > 10) {
        // Position 10 exists because the length is above 10. The test for 16 characters again
        // comes before position 13 is read. Blank and "T" are both accepted between date and time.
        if ((text[10] != ' ' && text[10] != 'T') || !Zahl(text, 11, 2, stunde) || text.size() < 16 ||
            text[13] != ':' || !Zahl(text, 14, 2, minute))
            return std::nullopt;
        // With 17 or 18 characters the seconds are incomplete, so the text is refused and not read
        // as a time without seconds.
        if (text.size() != 16 && (text.size() != 19 || text[16] != ':' || !Zahl(text, 17, 2, sekunde)))
            return std::nullopt;
    }
    const std::chrono::year_month_day datum{std::chrono::year(jahr),
                                            std::chrono::month(static_cast<unsigned>(monat)),
                                            std::chrono::day(static_cast<unsigned>(tag))};
    // The digits alone allow month 13 or the 31st of a 30-day month; ok() rejects both. Hour 24
    // and second 60 are turned down as well.
    if (!datum.ok() || stunde > 23 || minute > 59 || sekunde > 59)
        return std::nullopt;
    return std::pair(datum, Velmora::Core::TimeOfDay(stunde, minute, sekunde));
}

// Covers three cases: no state stored, a successful run with its number of entries, and a failed
// run with its message. A missing computer name or message becomes empty text.
QString SicherungsSatz(const std::optional<Sicherungsstand>& stand) {
    if (!stand)
        return QStringLiteral(
            "Es gibt noch keine nächtliche Sicherung. Am Rechner der Datenbank richtet „Diesen "
            "Rechner zur Datenbank machen“ sie ein; bis dahin bitte von Hand sichern.");
    const auto wann = Sicherungsbereich::Anzeige(stand->Datum, stand->Uhrzeit);
    const auto wo = Q(stand->Rechner.value_or(std::string()));
    if (stand->Ok)
        return QStringLiteral("Letzte nächtliche Sicherung: ") + wann + QStringLiteral(" auf „") + wo +
               QStringLiteral("“, ") + QString::number(stand->Dokumente) + QStringLiteral(" Einträge.");
    return QStringLiteral("Die letzte nächtliche Sicherung (") + wann + QStringLiteral(" auf „") + wo +
           QStringLiteral("“) ist fehlgeschlagen: ") + Q(stand->Meldung.value_or(std::string()));
}

} // namespace

// verbunden is called without a test for emptiness unless ersterStart is set, so it has to be
// filled for a normal start.
Sicherungsbereich::Sicherungsbereich(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                                     bool ersterStart, std::function<bool()> verbunden, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge), m_ersterStart(ersterStart),
      m_verbunden(std::move(verbunden)) {
    // Takes errors that escape the two commands. The flag is set before the text, so a new error
    // text never appears while the flag still says success.
    const auto sicherungFehler = [this](const QString& meldung) {
        setSicherungMeldungOk(false);
        setSicherungMeldung(meldung);
    };
    m_jetztSichernBefehl = Befehl::async([this] { return JetztSichern(); }, sicherungFehler, {}, this);
    m_zurueckspielenBefehl = Befehl::async([this] { return Zurueckspielen(); }, sicherungFehler, {}, this);
}

// Joins both parts with one blank, the form that Zeitpunkt() reads.
QString Sicherungsbereich::Anzeige(const std::string& datum, const std::string& uhrzeit) {
    return Anzeige(datum + " " + uhrzeit);
}

// Text that cannot be read as a time is shown as it stands, so the user still sees what was
// stored.
QString Sicherungsbereich::Anzeige(const std::string& zeitpunkt) {
    const auto gelesen = Zeitpunkt(zeitpunkt);
    if (!gelesen)
        return Q(zeitpunkt);
    return Q(Velmora::Core::GermanFormat::Date(gelesen->first) + " um " +
             Velmora::Core::GermanFormat::ShortTime(gelesen->second) + " Uhr");
}

QFuture<void> Sicherungsbereich::SicherungsstandLaden() {
    // m_verbunden() is not asked on a first start. In both cases the text shown so far stays.
    if (m_ersterStart || !m_verbunden())
        return Fertig();
    // Two cases have an empty stand: no database at all, and a database without a nightly backup.
    // The flag keeps them apart, because only the second may be reported as a missing backup.
    struct Ergebnis {
        bool datenbank = false;
        std::optional<Sicherungsstand> stand;
    };
    auto stand = QtConcurrent::run([umgebung = m_umgebung] {
        Ergebnis ergebnis;
        const auto datenbank = umgebung->Datenbank();
        if (!datenbank)
            return ergebnis;
        ergebnis.datenbank = true;
        ergebnis.stand = Praxissicherung(datenbank).Stand();
        return ergebnis;
    });
    return danach(this, stand, [this](QFuture<Ergebnis> lauf) {
        try {
            // Placed in the try so that a failed run is noticed before result() is read.
            Laufausgang(lauf);
        } catch (...) {
            setSicherungText(KeineVerbindung);
            return;
        }
        const auto ergebnis = lauf.result();
        if (!ergebnis.datenbank)
            return;
        // State and loaded flag are both set before sicherungFehltChanged, so whoever reads them
        // on that signal finds the new values.
        setLetzteSicherung(ergebnis.stand);
        setSicherungGeladen(true);
        emit sicherungFehltChanged();
        setSicherungText(SicherungsSatz(ergebnis.stand));
    });
}

QFuture<void> Sicherungsbereich::UnterbrochenesZurueckspielenBeenden() {
    // Not while a save or restore of this page is running, so that its work is not mistaken for an
    // interrupted one.
    if (m_ersterStart || !m_verbunden() || m_sichertGerade)
        return Fertig();
    auto bericht = QtConcurrent::run([umgebung = m_umgebung] {
        std::optional<std::string> bericht;
        const auto datenbank = umgebung->Datenbank();
        if (!datenbank)
            return bericht;
        return Praxissicherung(datenbank).UnterbrochenesZurueckspielenBeenden();
    });
    return danach(this, bericht, [this](QFuture<std::optional<std::string>> lauf) {
        try {
            Laufausgang(lauf);
        } catch (const SicherungsFehler& fehler) {
            setSicherungMeldungOk(false);
            setSicherungMeldung(QString::fromUtf8(fehler.what()));
            return;
        } catch (...) {
            // Without a connection the state of the backup says so next.
            return;
        }
        // None means that there was nothing to finish, and the message stays as it is. A report is
        // shown with the flag off although the call succeeded, so it does not look like a
        // completed backup.
        if (const auto bericht = lauf.result()) {
            setSicherungMeldungOk(false);
            setSicherungMeldung(Q(*bericht));
        }
    });
}

std::string Sicherungsbereich::Rechnername() const {
    return m_umgebung->Einstellungen().Name();
}

QFuture<void> Sicherungsbereich::JetztSichern() {
    if (m_sichertGerade || !m_umgebung->Datenbank())
        return Fertig();
    // Zeitstempel() goes down to the second, so suggestions from different times get different
    // names.
    const auto vorschlag = Q("ordavin-" + Zeitstempel() + ".zip");
    auto wahl = m_dialoge.DateiSpeichern(QStringLiteral("Sicherung speichern"), vorschlag,
                                         QStringLiteral("zip"), QStringLiteral("Sicherung von Ordavin"));
    return danach(this, wahl, [this](const std::optional<QString>& wahl) {
        // The file dialog returns through a future, so database and m_sichertGerade are tested
        // again: both may have changed since the check at the top. No choice ends the step without
        // a message.
        const auto datenbank = m_umgebung->Datenbank();
        if (!wahl || m_sichertGerade || !datenbank)
            return Fertig();
        const auto datei = fs::path(wahl->toStdString());
        setSichertGerade(true);
        setSicherungMeldung(QStringLiteral("Wird gesichert …"));
        setSicherungMeldungOk(true);
        // Rechnername() is evaluated on the calling thread when the capture is made; the job does
        // not touch this.
        auto sicherung = QtConcurrent::run([datenbank, datei, rechner = Rechnername()] {
            return Praxissicherung(datenbank).Sichern(datei, Programminfo::Version(), rechner);
        });
        return danach(this, sicherung, [this, datei](QFuture<Kern::Sicherung::SicherungsInhalt> lauf) {
            // Cleared first, so success and failure both make room for the next run.
            setSichertGerade(false);
            try {
                Laufausgang(lauf);
                setSicherungMeldung(
                    QStringLiteral("Gesichert: ") + QString::number(lauf.result().Dokumente()) +
                    QStringLiteral(" Einträge in „") + Q(datei.filename().string()) + QStringLiteral("“."));
            } catch (const std::exception&) {
                setSicherungMeldungOk(false);
                setSicherungMeldung(Q(Praxissicherung::Sicherungsfehler(std::current_exception()).Text));
            }
        });
    });
}

QFuture<void> Sicherungsbereich::Zurueckspielen() {
    if (m_sichertGerade || !m_umgebung->Datenbank())
        return Fertig();
    auto wahl = m_dialoge.DateiOeffnen(QStringLiteral("Sicherung zurückspielen"),
                                       QStringLiteral("Sicherung von Ordavin"), {QStringLiteral("zip")});
    return danach(this, wahl, [this](const std::optional<QString>& wahl) {
        if (!wahl)
            return Fertig();
        const auto datei = fs::path(wahl->toStdString());
        Kern::Sicherung::SicherungsInhalt inhalt;
        try {
            // The file is read before the question is asked: the question needs its time and
            // number of entries, and an unreadable file is refused before anything has changed.
            inhalt = Praxissicherung::Lesen(datei);
        } catch (const SicherungsFehler& fehler) {
            setSicherungMeldungOk(false);
            setSicherungMeldung(QString::fromUtf8(fehler.what()));
            return Fertig();
        }
        const auto zeit = Anzeige(inhalt.Zeit);
        const auto frage =
            QStringLiteral("Die Sicherung vom ") + zeit + QStringLiteral(" (") +
            QString::number(inhalt.Dokumente()) +
            QStringLiteral(" Einträge) ersetzt den jetzigen Stand für alle Arbeitsplätze. Was seitdem "
                           "gespeichert wurde, ist danach nicht mehr da.\n\nVorher wird der jetzige Stand "
                           "an diesem Arbeitsplatz gesichert – so lässt sich das Zurückspielen rückgängig "
                           "machen.\n\nBitte vorher an den übrigen Arbeitsplätzen Ordavin schließen.");
        auto antwort = m_dialoge.Fragen(QStringLiteral("Sicherung zurückspielen?"), frage,
                                        QStringLiteral("Zurückspielen"), QStringLiteral("Abbrechen"));
        return danach(this, antwort, [this, datei, zeit](bool zurueck) {
            // Tested again after the question, for the same reason as after the file dialog in
            // JetztSichern(). Anything but a yes ends here with the data unchanged.
            const auto datenbank = m_umgebung->Datenbank();
            if (!zurueck || m_sichertGerade || !datenbank)
                return Fertig();
            const auto ordner = m_umgebung->Arbeitsordner() / "Sicherungen";
            // The time in the name keeps the copies of earlier restores apart, so each of them can
            // still be chosen later.
            const auto vorher = ordner / ("vor-zurueckspielen-" + Zeitstempel() + ".zip");
            setSichertGerade(true);
            setSicherungMeldungOk(true);
            setSicherungMeldung(QStringLiteral("Der jetzige Stand wird gesichert …"));
            const Praxissicherung sicherung(datenbank);
            // What became of a restore that a killed program left halfway, told before whatever this one
            // ends with.
            const auto bericht = std::make_shared<std::optional<std::string>>();
            // The report is a shared object and not a result of the job, so it can be told even
            // when Vorsichern throws after filling it. The job writes it, and the functions here
            // read it only after that job has ended.
            const auto mitBericht = [bericht](const QString& meldung) {
                return *bericht ? Q(**bericht) + QStringLiteral(" ") + meldung : meldung;
            };
            auto vorgesichert = QtConcurrent::run([sicherung, vorher, rechner = Rechnername(), bericht] {
                sicherung.Vorsichern(vorher, Programminfo::Version(), rechner, *bericht);
            });
            // A page closed meanwhile starts no restore: the state saved first stays as it is.
            auto zurueckgespielt = danach(this, vorgesichert, [this, sicherung, datei] {
                setSicherungMeldung(QStringLiteral("Die Sicherung wird zurückgespielt …"));
                return QtConcurrent::run([sicherung, datei] { sicherung.Zurueckspielen(datei); });
            });
            // Success is announced before the state is read again. The returned future keeps
            // m_sichertGerade set until that reading is done as well.
            auto geladen = danach(this, zurueckgespielt, [this, zeit, vorher, mitBericht] {
                setSicherungMeldung(mitBericht(QStringLiteral("Zurückgespielt: der Stand vom ") + zeit +
                                               QStringLiteral(". Der vorherige Stand liegt in „") +
                                               Q(vorher.string()) + QStringLiteral("“.")));
                return SicherungsstandLaden();
            });
            // The last step takes the future itself, so a failure of saving first or of restoring
            // is reported here, with the error text chosen by Zurueckspielfehler. It is also the
            // place that ends m_sichertGerade for the whole chain.
            return danach(this, geladen, [this, ordner, mitBericht](QFuture<void> lauf) {
                setSichertGerade(false);
                try {
                    Laufausgang(lauf);
                } catch (const std::exception&) {
                    setSicherungMeldungOk(false);
                    setSicherungMeldung(mitBericht(
                        Q(Praxissicherung::Zurueckspielfehler(std::current_exception(), ordner).Text)));
                }
            });
        });
    });
}

} // namespace Ordavin::ViewModels
