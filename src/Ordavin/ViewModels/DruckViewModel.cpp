/*
 * Drives the print dialog of one Rezept: it loads layouts and printers, renders a preview, and
 * prints or writes a PDF. Slow work runs on worker threads with copies of the data; its results
 * return through danach, where the preview and tray handlers drop answers that a newer choice has
 * overtaken. laden enters the layouts, waits for a preview and only then enters the printers.
 * drucken and alsPdfSpeichern share mitVorbereitetemRezept, which prepares the Rezept, runs the
 * job and closes the dialog with true only on success. m_arbeitet keeps a second job out
 * meanwhile.
 */
#include "DruckViewModel.h"

#include "Druckfehlertext.h"
#include "Fehlertext.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Ablaeufe/RezeptDrucken.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <QException>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/AtomicFile.h>
#include <algorithm>
#include <cmath>
#include <system_error>

namespace Ordavin::ViewModels {
namespace {

using Kern::Ablaeufe::Ablauffehler;
using Kern::Ablaeufe::RezeptDrucken;
using Kern::Druck::Druckerfaehigkeiten;
using Kern::Druck::DruckFehler;
using Kern::Druck::Druckvorlage;
using Kern::Modell::Rezept;

const QString FachWieAmDrucker = QStringLiteral("Wie am Drucker eingestellt");
// Doubles as a marker: formatPruefen recognises its own hint by this ending, so the sentence it
// builds must end with exactly this text.
const QString FormathinweisEnde = QStringLiteral("auf das eingelegte Papier.");

} // namespace

DruckViewModel::DruckViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Modell::Rezept rezept,
                               std::optional<Kern::Modell::Behandler> behandler, Vorbereitung vorbereiten,
                               Dialoge::IDialoge& dialoge, bool mitSpeichern, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_rezept(std::move(rezept)),
      m_behandler(std::move(behandler)), m_vorbereiten(std::move(vorbereiten)), m_dialoge(dialoge),
      m_mitSpeichern(mitSpeichern), m_darstellung(&DruckViewModel::Vorschaubilder),
      m_vorlage(Druckvorlage::Fest()), m_vorlagen(new Liste<VorlageZeile>(this)),
      m_druckerliste(new Liste<DruckerZeile>(this)), m_faecher(new Liste<FachZeile>(this)) {
    const auto zeigen = [this](const QString& meldung) { setFehler(meldung); };
    m_druckenCommand = Befehl::async([this] { return drucken(); }, zeigen, {}, this);
    m_alsPdfSpeichernCommand = Befehl::async([this] { return alsPdfSpeichern(); }, zeigen, {}, this);
    m_abbrechenCommand = Befehl::sync(
        [this] {
            // During a job Cancel does nothing; mitVorbereitetemRezept closes the dialog itself
            // when the job succeeds.
            if (!m_arbeitet)
                emit schliessen(false);
        },
        zeigen, {}, this);
}

// Runs on a worker thread through m_darstellung, so it works from its arguments alone and builds
// QImage, which unlike QPixmap may be used outside the GUI thread.
std::vector<QImage> DruckViewModel::Vorschaubilder(const Kern::Modell::Rezept& rezept,
                                                   const std::optional<Kern::Modell::Behandler>& behandler,
                                                   const Kern::Druck::Druckvorlage& vorlage) {
    std::vector<QImage> seiten;
    // The pages pass as PNG, so that the preview shows what a PNG export of the page holds.
    for (const QByteArray& png : RezeptDrucken(rezept, behandler, vorlage).PngSeiten(VorschauDpi)) {
        QImage bild;
        // One unreadable page fails the whole preview, so a page never goes missing unnoticed;
        // vorschauZeigen turns the exception into the dialog's error text.
        if (!bild.loadFromData(png, "PNG"))
            throw DruckFehler("Eine Seite der Vorschau ließ sich nicht lesen.");
        seiten.push_back(std::move(bild));
    }
    return seiten;
}

QString DruckViewModel::titel() const {
    return QStringLiteral("Rezept drucken");
}

QString DruckViewModel::untertitel() const {
    return Q(Kern::Dokumente::Rezeptdateien::Drucktitel(m_rezept)) + QStringLiteral(" · ") +
           Q(m_vorlage.FormatName());
}

QVariantList DruckViewModel::seitenWert() const {
    QVariantList liste;
    for (const auto& seite : m_seiten)
        liste.push_back(QVariant::fromValue(seite));
    return liste;
}

QString DruckViewModel::vorsatz() const {
    return Q(RezeptDrucken::Vorsatz(m_mitSpeichern));
}

QString DruckViewModel::erklaerung() const {
    return m_mitSpeichern ? QStringLiteral("Mit „Drucken“ wird das Rezept auch gespeichert und an das "
                                           "Praxissystem gemeldet. Drucker und Fach merkt sich dieser "
                                           "Arbeitsplatz.")
                          : QStringLiteral("Drucker und Fach merkt sich dieser Arbeitsplatz.");
}

QFuture<void> DruckViewModel::laden() {
    // The printers are asked while the layouts load.
    QFuture<std::vector<Kern::Druck::Drucker>> abfrage;
    // A failure to reach the printing path is kept, not thrown, because layouts, preview and PDF
    // work without a printer. druckerEintragen rethrows it later to word the hint.
    std::exception_ptr startfehler;
    try {
        auto weg = m_umgebung->Druckweg();
        abfrage = QtConcurrent::run([weg] { return weg->Drucker(); });
    } catch (...) {
        startfehler = std::current_exception();
    }
    // The database is fetched through a function, so that happens on the worker thread too. The
    // copied shared pointer keeps the work environment alive even if the dialog goes first.
    auto vorlage = QtConcurrent::run([umgebung = m_umgebung, rezept = m_rezept] {
        return RezeptDrucken::VorlageLaden([umgebung] { return umgebung->Datenbank(); }, rezept, {});
    });
    return danach(this, vorlage, [this, abfrage, startfehler](QFuture<Druckvorlage> geladen) {
        Druckvorlage vorlage = Druckvorlage::Fest();
        try {
            vorlage = geladen.result();
        } catch (...) {
            // The loader falls back to the fixed template itself; a failure here (a stop) leaves it too.
        }
        vorlagenFuellen(std::move(vorlage));
        // The printers are shown only after the first preview, and the query is awaited without
        // blocking the window.
        return danach(this, vorschau(), [this, abfrage, startfehler](const QFuture<void>&) {
            // After a failed start abfrage is still a default-constructed future that holds no
            // query, so it must not be awaited. The kept exception goes on in its place.
            if (startfehler) {
                druckerEintragen({}, startfehler);
                return QtFuture::makeReadyFuture();
            }
            return danach(this, abfrage, [this](QFuture<std::vector<Kern::Druck::Drucker>> drucker) {
                druckerEintragen(drucker, nullptr);
            });
        });
    });
}

void DruckViewModel::vorlagenFuellen(Kern::Druck::Druckvorlage vorlage) {
    // Stored before a row is chosen, because vorlageGewechselt only exchanges the Layout inside
    // m_vorlage and leaves the rest as loaded.
    m_vorlage = std::move(vorlage);
    std::vector<std::unique_ptr<VorlageZeile>> zeilen;
    // Row 0 is the fixed template and carries no layout. It is there even when no layouts were
    // loaded, so at(0) below has a row to return.
    zeilen.push_back(std::make_unique<VorlageZeile>(VorlageEintrag{std::nullopt, "Standardvorlage (fest)"}));
    for (const auto& layout : m_vorlage.Alle)
        zeilen.push_back(std::make_unique<VorlageZeile>(
            VorlageEintrag{layout, layout.Standard ? layout.Name + " (Standard)" : layout.Name}));
    m_vorlagen->ersetzen(std::move(zeilen));

    const std::optional<std::string> id = m_vorlage.Layout ? m_vorlage.Layout->Id : std::nullopt;
    // The fixed template stays chosen when no row's layout has the id that the loader picked.
    VorlageZeile* wahl = m_vorlagen->at(0);
    for (int i = 0; i < m_vorlagen->anzahl(); ++i) {
        const auto& eintrag = m_vorlagen->at(i)->satz();
        if (eintrag.Layout && eintrag.Layout->Id == id) {
            wahl = m_vorlagen->at(i);
            break;
        }
    }
    // The first choice renders nothing of its own: loading awaits one preview after it.
    m_laedtVorlage = true;
    setAusgewaehlteVorlage(wahl);
    m_laedtVorlage = false;
    emit hatVorlagenChanged();
}

void DruckViewModel::druckerEintragen(QFuture<std::vector<Kern::Druck::Drucker>> abfrage,
                                      std::exception_ptr startfehler) {
    try {
        // A failed start is thrown again here, so it ends in the same catch as a failed query, and
        // the future passed along with it is not touched.
        if (startfehler)
            std::rethrow_exception(startfehler);
        const auto alle = abfrage.result();
        std::vector<std::unique_ptr<DruckerZeile>> zeilen;
        for (const auto& drucker : alle)
            if (!drucker.Virtuell)
                zeilen.push_back(std::make_unique<DruckerZeile>(drucker));
        m_druckerliste->ersetzen(std::move(zeilen));
        // The choice goes down three steps: the remembered name, the system's default, the first
        // row. With A, B (default) and C in the list, a remembered C gives C, a remembered X gives
        // B, and without a default X gives A. Virtual printers were left out above, so a
        // remembered one falls through as well.
        const auto gemerkt = m_umgebung->Einstellungen().Drucker;
        DruckerZeile* wahl = nullptr;
        for (int i = 0; i < m_druckerliste->anzahl() && !wahl; ++i)
            if (gemerkt && m_druckerliste->at(i)->satz().Name == *gemerkt)
                wahl = m_druckerliste->at(i);
        for (int i = 0; i < m_druckerliste->anzahl() && !wahl; ++i)
            if (m_druckerliste->at(i)->satz().Standard)
                wahl = m_druckerliste->at(i);
        if (!wahl && m_druckerliste->anzahl() > 0)
            wahl = m_druckerliste->at(0);
        // Chosen before the hint is set, since a change of printer runs faecherLaden, which clears
        // the hint.
        setAusgewaehlterDrucker(wahl);
        if (m_druckerliste->anzahl() == 0)
            setDruckerhinweis(QStringLiteral("Auf diesem Rechner ist kein Drucker eingerichtet. Das Rezept "
                                             "lässt sich als PDF speichern."));
    } catch (...) {
        // The printing path's own message (a spooler that does not answer) is complete as it is.
        setDruckerhinweis(Druckfehlertext(std::current_exception(),
                                          QStringLiteral("Die Drucker ließen sich nicht abfragen ("),
                                          QStringLiteral(").")) +
                          QStringLiteral(" Das Rezept lässt sich als PDF speichern."));
    }
    // Stands after the catch, so the loading flag falls whether the query succeeded or not.
    setLaedtDrucker(false);
}

QFuture<void> DruckViewModel::vorschau() {
    // Each request takes a new number and its two handlers carry it along. If request 4 finishes
    // after 5 has started, 4 no longer matches and its result is dropped.
    const int nummer = ++m_vorschauNummer;
    setLaedtVorschau(true);
    setFehler(std::nullopt);
    auto bilder =
        QtConcurrent::run([darstellung = m_darstellung, rezept = m_rezept, behandler = m_behandler,
                           vorlage = m_vorlage] { return darstellung(rezept, behandler, vorlage); });
    // Characters without a font stay empty on paper and in the PDF; the dialog names them.
    auto zeichen = QtConcurrent::run([rezept = m_rezept, behandler = m_behandler, vorlage = m_vorlage] {
        return RezeptDrucken(rezept, behandler, vorlage).FehlendeZeichen();
    });
    // This future is not handed to the caller: the font warning arrives on its own and does not
    // hold up the pages.
    danach(this, zeichen, [this, nummer](QFuture<QStringList> ergebnis) {
        if (nummer != m_vorschauNummer)
            return;
        QStringList fehlend;
        try {
            fehlend = ergebnis.result();
        } catch (...) {
            // A layout that cannot be drawn is the preview's failure to show.
        }
        setzen(m_schriftwarnung, Schriftwarnung(fehlend), &DruckViewModel::schriftwarnungChanged);
    });
    // Ends once the pages or the error have been handled, which is what laden waits for before it
    // enters the printers. A request that was overtaken ends as well, without showing anything.
    return danach(this, bilder, [this, nummer](QFuture<std::vector<QImage>> ergebnis) {
        vorschauZeigen(nummer, ergebnis);
    });
}

void DruckViewModel::vorschauZeigen(int nummer, QFuture<std::vector<QImage>> ergebnis) {
    // Only the newest request may touch the pages, the error and the loading flag.
    if (nummer != m_vorschauNummer)
        return;
    try {
        setSeiten(ergebnis.result());
    } catch (...) {
        // The old pages go, so that the error does not stand beside the preview of another layout.
        setSeiten({});
        setFehler(Druckfehlertext(std::current_exception(),
                                  QStringLiteral("Die Vorschau ließ sich nicht erstellen ("),
                                  QStringLiteral("). Drucken geht trotzdem.")));
    }
    setLaedtVorschau(false);
}

void DruckViewModel::setSeiten(std::vector<QImage> seiten) {
    m_seiten = std::move(seiten);
    emit seitenChanged();
}

void DruckViewModel::setAusgewaehlteVorlage(VorlageZeile* zeile) {
    if (m_ausgewaehlteVorlage == zeile)
        return;
    m_ausgewaehlteVorlage = zeile;
    // Runs before the signal, so that whoever reacts to it already finds the new layout in
    // m_vorlage.
    vorlageGewechselt();
    emit ausgewaehlteVorlageChanged();
}

void DruckViewModel::vorlageGewechselt() {
    // No row and row 0 come to the same: without a layout the fixed template applies.
    m_vorlage.Layout = m_ausgewaehlteVorlage ? m_ausgewaehlteVorlage->satz().Layout : std::nullopt;
    emit untertitelChanged();
    emit vorschaubreiteChanged();
    // The paper format comes from the layout, so a new layout can raise or settle the paper hint
    // for the same printer.
    formatPruefen();
    if (!m_laedtVorlage)
        vorschau();
}

void DruckViewModel::setAusgewaehlterDrucker(DruckerZeile* zeile) {
    if (m_ausgewaehlterDrucker == zeile)
        return;
    m_ausgewaehlterDrucker = zeile;
    faecherLaden();
    emit ausgewaehlterDruckerChanged();
    emit kannDruckenChanged();
}

void DruckViewModel::faecherLaden() {
    std::vector<std::unique_ptr<FachZeile>> zeilen;
    zeilen.push_back(std::make_unique<FachZeile>(FachEintrag{std::nullopt, FachWieAmDrucker.toStdString()}));
    // The list is reset at once, not when the answer comes, so the trays of the previous printer
    // cannot be chosen for the new one.
    m_faecher->ersetzen(std::move(zeilen));
    setAusgewaehltesFach(m_faecher->at(0));
    setDruckerhinweis(std::nullopt);
    // Without capabilities formatPruefen raises no paper hint, so nothing is said about the new
    // printer from the old one's formats.
    m_faehigkeiten.reset();
    // The row may be destroyed while the query runs; the QPointer then turns null and the handler
    // drops the answer. The name is copied, because the worker must not touch the row.
    QPointer<DruckerZeile> drucker = m_ausgewaehlterDrucker;
    if (!drucker)
        return;
    const auto name = drucker->satz().Name;
    QFuture<Druckerfaehigkeiten> abfrage;
    try {
        auto weg = m_umgebung->Druckweg();
        abfrage = QtConcurrent::run([weg, name] { return weg->Faehigkeiten(name); });
    } catch (...) {
        // Without trays the printer's own setting stays the only choice.
        return;
    }
    danach(this, abfrage, [this, drucker, name](QFuture<Druckerfaehigkeiten> ergebnis) {
        // A result for a printer no longer chosen (the same row, not an equal one) is dropped.
        if (!drucker || drucker != m_ausgewaehlterDrucker)
            return;
        try {
            auto faehigkeiten = ergebnis.result();
            for (const auto& fach : faehigkeiten.Faecher)
                m_faecher->anhaengen(std::make_unique<FachZeile>(FachEintrag{fach.Kennung, fach.Name}));
            const auto einstellungen = m_umgebung->Einstellungen();
            // A tray is restored only together with its printer: with A and its tray remembered,
            // choosing B stays on the printer's own setting.
            if (einstellungen.Drucker == name && einstellungen.Druckfach) {
                // Starts at 1 because row 0 stands for the printer's own setting and has no
                // Kennung to match.
                for (int i = 1; i < m_faecher->anzahl(); ++i)
                    if (m_faecher->at(i)->satz().Kennung == einstellungen.Druckfach) {
                        setAusgewaehltesFach(m_faecher->at(i));
                        break;
                    }
            }
            // Moved only now, because the loop above still reads the trays from it. formatPruefen
            // needs it in place.
            m_faehigkeiten = std::move(faehigkeiten);
            formatPruefen();
        } catch (...) {
            // Without trays the printer's own setting stays the only choice; a spooler that did not
            // answer in time says so.
            if (const auto druckfehler = Kern::Druck::DruckFehler::Finde(Ursache(std::current_exception())))
                setDruckerhinweis(QString::fromStdString(druckfehler->what()));
        }
    });
}

void DruckViewModel::setAusgewaehltesFach(FachZeile* zeile) {
    if (m_ausgewaehltesFach == zeile)
        return;
    m_ausgewaehltesFach = zeile;
    emit ausgewaehltesFachChanged();
}

void DruckViewModel::formatPruefen() {
    const auto format = m_vorlage.Format();
    // An empty format list counts as unknown, not as a printer without paper, and raises no hint.
    // The hint is advice only: drucken does not ask for it.
    if (m_faehigkeiten && !m_faehigkeiten->Formate.empty() && m_ausgewaehlterDrucker &&
        std::find(m_faehigkeiten->Formate.begin(), m_faehigkeiten->Formate.end(), format) ==
            m_faehigkeiten->Formate.end()) {
        setDruckerhinweis(QStringLiteral("„") + Q(m_ausgewaehlterDrucker->satz().Name) +
                          QStringLiteral("“ kennt kein ") + Q(Kern::Druck::Papierformate::Name(format)) +
                          QStringLiteral("-Papier. Das Rezept kommt in Originalgröße ") + FormathinweisEnde);
        return;
    }
    // A no-printer or query failure hint stays.
    if (m_druckerhinweis && m_druckerhinweis->endsWith(FormathinweisEnde))
        setDruckerhinweis(std::nullopt);
}

void DruckViewModel::setDruckerhinweis(std::optional<QString> hinweis) {
    setzen(m_druckerhinweis, std::move(hinweis), &DruckViewModel::druckerhinweisChanged,
           &DruckViewModel::hatDruckerhinweisChanged);
}

QVariant DruckViewModel::exemplareWert() const {
    return m_exemplare ? QVariant(*m_exemplare) : QVariant();
}

void DruckViewModel::setExemplareWert(const QVariant& wert) {
    bool zahl = false;
    const double d = wert.toDouble(&zahl);
    // An empty box and text that is no number both become none, which Exemplarzahl counts as one
    // copy.
    setExemplare(wert.isValid() && !wert.isNull() && zahl ? std::optional(d) : std::nullopt);
}

void DruckViewModel::setExemplare(std::optional<double> wert) {
    setzen(m_exemplare, wert, &DruckViewModel::exemplareChanged);
}

int DruckViewModel::Exemplarzahl(const std::optional<double>& wert) {
    const double zahl = wert.value_or(1);
    // std::clamp lets NaN through, and casting NaN to int is undefined.
    if (std::isnan(zahl))
        return 1;
    // Clamped before the cast, so the result lies between 1 and 9: 2.7 gives 2, 0 gives 1 and 12
    // gives 9.
    return static_cast<int>(std::trunc(std::clamp(zahl, 1.0, 9.0)));
}

void DruckViewModel::setArbeitet(bool wert) {
    setzen(m_arbeitet, wert, &DruckViewModel::arbeitetChanged, &DruckViewModel::kannDruckenChanged,
           &DruckViewModel::darfSchliessenChanged);
}

QFuture<void> DruckViewModel::drucken() {
    const QPointer<DruckerZeile> drucker = m_ausgewaehlterDrucker;
    if (!drucker || m_arbeitet)
        return QtFuture::makeReadyFuture();
    // Raised before the preparation starts, so a second call returns at the check above.
    setArbeitet(true);
    setFehler(std::nullopt);

    // The order is filled in before any waiting, so later changes in the dialog do not reach this
    // print, and merken stores exactly the printer and tray that were used.
    Kern::Druck::Druckauftrag auftrag;
    auftrag.Drucker = drucker->satz().Name;
    auftrag.Fach = m_ausgewaehltesFach ? m_ausgewaehltesFach->satz().Kennung : std::nullopt;
    auftrag.Format = m_vorlage.Format();
    auftrag.Querformat = m_vorlage.Querformat();
    auftrag.Exemplare = Exemplarzahl(m_exemplare);

    // The first function runs on a worker thread and therefore holds copies and no this. The other
    // two run in continuations bound to this object and may use its members.
    return mitVorbereitetemRezept(
        [umgebung = m_umgebung, auftrag, behandler = m_behandler, vorlage = m_vorlage,
         gespeichert = m_mitSpeichern](const Rezept& rezept) {
            return RezeptDrucken(rezept, behandler, vorlage)
                .Drucken([umgebung] { return umgebung->Druckweg(); }, auftrag, gespeichert);
        },
        [this](std::exception_ptr fehler) {
            return RezeptDrucken::Druckfehler(Ursache(fehler), m_mitSpeichern);
        },
        [this, auftrag] { merken(auftrag.Drucker, auftrag.Fach); });
}

QFuture<void> DruckViewModel::alsPdfSpeichern() {
    if (m_arbeitet)
        return QtFuture::makeReadyFuture();
    // The flag is not raised while the picker is open, so a print can start meanwhile. That is why
    // m_arbeitet is tested again once a path is there.
    auto wahl = m_dialoge.PdfSpeichern(QStringLiteral("Rezept als PDF speichern"),
                                       Q(Kern::Dokumente::Rezeptdateien::Anhangname(m_rezept)));
    return danach(this, wahl, [this](QFuture<std::optional<QString>> gewaehlt) {
        std::optional<QString> pfad;
        try {
            pfad = gewaehlt.result();
        } catch (...) {
            // A picker that fails chose nothing: nothing is saved.
        }
        if (!pfad || m_arbeitet)
            return QtFuture::makeReadyFuture();
        setArbeitet(true);
        setFehler(std::nullopt);
        // The last argument stays empty: a saved PDF does not change the remembered printer and
        // tray.
        return mitVorbereitetemRezept(
            [ziel = pfad->toStdString(), behandler = m_behandler, vorlage = m_vorlage,
             gespeichert = m_mitSpeichern](const Rezept& rezept) {
                return RezeptDrucken(rezept, behandler, vorlage).PdfSpeichern(ziel, gespeichert);
            },
            [this](std::exception_ptr fehler) {
                return RezeptDrucken::PdfFehler(Ursache(fehler), m_mitSpeichern);
            },
            {});
    });
}

// Expects m_arbeitet to be raised by the caller. arbeit runs on a worker thread, scheitern turns
// an exception into a text to show, and erfolg may be empty.
QFuture<void> DruckViewModel::mitVorbereitetemRezept(
    Arbeit arbeit, std::function<Ablauffehler(std::exception_ptr)> scheitern, std::function<void()> erfolg) {
    const auto beenden = [this] { setArbeitet(false); };
    const auto zeigen = [this](const Ablauffehler& fehler) { setFehler(Q(fehler.Text)); };
    QFuture<std::optional<Rezept>> vorbereitet;
    try {
        vorbereitet = m_vorbereiten();
    } catch (...) {
        // A preparation that throws at once is turned into a failed future, so both kinds of
        // failure meet in the one catch below.
        vorbereitet = QtFuture::makeExceptionalFuture<std::optional<Rezept>>(std::current_exception());
    }
    return danach(this, vorbereitet, [=, this](QFuture<std::optional<Rezept>> ergebnis) {
        std::optional<Rezept> rezept;
        try {
            rezept = ergebnis.result();
        } catch (...) {
            zeigen(scheitern(std::current_exception()));
            // The failure, the quiet stop and the success each lower the flag before they leave;
            // otherwise the dialog would stay locked. After a failure it remains open for another
            // try.
            beenden();
            return QtFuture::makeReadyFuture();
        }
        if (!rezept) {
            // Nothing to print (saving did not succeed and the editor has said why): stop quietly.
            beenden();
            return QtFuture::makeReadyFuture();
        }
        // The job works on the Rezept that the preparation returned, not on m_rezept.
        auto lauf = QtConcurrent::run([arbeit, rezept = *rezept] { return arbeit(rezept); });
        return danach(this, lauf, [=, this](QFuture<std::optional<Ablauffehler>> fertig) {
            // A job can fail in two ways, by returning an Ablauffehler or by throwing. Both end up
            // in this one variable.
            std::optional<Ablauffehler> fehler;
            try {
                fehler = fertig.result();
            } catch (...) {
                fehler = scheitern(std::current_exception());
            }
            if (fehler) {
                zeigen(*fehler);
                beenden();
                return;
            }
            if (erfolg)
                erfolg();
            // The flag falls before schliessen, so darfSchliessenChanged goes out before the
            // window is asked to close. schliessen comes last because the dialog is finished with
            // it.
            beenden();
            emit schliessen(true);
        });
    });
}

void DruckViewModel::merken(const std::string& drucker, const std::optional<std::string>& fach) {
    try {
        // Only the printer and its tray: the rest of the file stays as other windows left it.
        m_umgebung->EinstellungenAendern([&](auto& einstellungen) {
            einstellungen.Drucker = drucker;
            // Written even when it is none, so choosing the printer's own setting replaces a tray
            // remembered earlier.
            einstellungen.Druckfach = fach;
        });
    } catch (const Velmora::Core::AtomicFileError&) {
        // The print went out; a workstation that cannot keep its settings simply asks again next time.
    } catch (const std::system_error&) {
    }
}

} // namespace Ordavin::ViewModels
