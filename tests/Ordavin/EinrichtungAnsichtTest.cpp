/*
 * Shows the settings view in a test window over a real view model and checks both directions
 * between them. Many tests push a state into the view model through Ansichtszustand and read
 * visibility and text from the named items; others click and type, then look at the view model or
 * at what the dialog double recorded. Ansicht builds environment, view model and window in that
 * order and takes them down the other way round. The last test also records the log, to show that
 * password and setup code stay out of it.
 */
#include "Ansichtszustand.h"
#include "Ordavin/DatenbankrechnerVorlage.h"
#include "Probedialoge.h"
#include "Probefenster.h"
#include "Probestarter.h"
#include "Probeumgebung.h"
#include "Warten.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Sicherheit::PraxisschluesselStand;
using ViewModels::EinrichtungViewModel;

// What a hidden code looks like: 32 bullets whatever its length, so the 15 characters of
// "ORDAVIN1-GEHEIM" do not show in the mask.
const QString Bullets = QString(32, QChar(0x2022));

/// Also records the dialog windows it is asked to open.
class Fensterdialoge : public Probedialoge {
public:
    // Answers at once with false, so a command that opens a window goes on without one being
    // shown. The entry lands in the same list as the other dialog calls, which lets a test compare
    // them alike.
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        aufrufe.push_back({QStringLiteral("Fenster"), dialog->titel(), {}});
        return QtFuture::makeReadyFuture(false);
    }
};

/// The settings view on a real view model of a workstation in a temporary folder, as the first-setup
/// window or the settings page shows it, tall enough that every control lies in the window.
struct Ansicht {
    // The order of these members matters: the view model is built from probe and dialoge, and the
    // window from the view model, so each must outlive what comes after it.
    Probeumgebung probe;
    Fensterdialoge dialoge;
    std::unique_ptr<EinrichtungViewModel> vm;
    std::unique_ptr<Probefenster> fenster;

    explicit Ansicht(bool ersterStart, bool mitZugang = false, bool mitStarter = true)
        : probe(mitZugang ? MitZugang(Zugang("praxisserver", 27017))
                          : Kern::Einstellungen::ArbeitsplatzEinstellungen{}) {
        // Put in place before the view model is built, so it finds the double however early it
        // asks. The function returns the same starter on each call, and the template is a fixed
        // value instead of something read from the machine.
        if (mitStarter) {
            auto starter = std::make_shared<Probestarter>();
            probe.umgebung->Starter = [starter] { return starter; };
            probe.umgebung->DatenbankrechnerVorlageLesen = [] {
                return DatenbankrechnerVorlage{true, std::nullopt, false, 27018, std::nullopt};
            };
        }
        vm = std::make_unique<EinrichtungViewModel>(probe.umgebung, dialoge, ersterStart);
        fenster =
            std::make_unique<Probefenster>("import Ordavin\nEinrichtungAnsicht { width: 820; height: 2400 }",
                                           QVariantMap{{"vm", QVariant::fromValue(vm.get())}});
    }
    ~Ansicht() {
        // The window goes first, so no binding in it can still reach the view model while that is
        // being taken down.
        fenster.reset();
        // Commands still running finish before the view model goes.
        for (auto* befehl : vm->findChildren<ViewModels::Befehl*>())
            warten([befehl] { return !befehl->running(); }, 5000);
    }

    // A missing name is reported as a failure here, which keeps a misspelled name from passing as
    // a hidden item in the visibility checks.
    QQuickItem* e(const char* name) const {
        auto* gefunden = fenster->finden(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }
    /// The item of this name inside the item of that name.
    QQuickItem* in(const char* aussen, const char* name) const {
        // Needed where inner names repeat: both status rows have a "gut", a "schlecht" and a
        // "meldung", so the search has to start at the row.
        auto* gefunden = e(aussen)->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << aussen << " › " << name;
        return gefunden;
    }
    // Asks for the effective visibility: an item also counts as hidden when one of its parents is.
    bool sichtbar(const char* name) const { return e(name)->isVisible(); }
    QString text(const char* name) const { return e(name)->property("text").toString(); }
    /// Clicks where the item stands after the layouts have followed the last change.
    void klicken(const char* name) const { klicken(e(name)); }
    // Renders a frame first, since an item that has just appeared or moved gets its final place
    // only then; otherwise the click could miss it.
    void klicken(QQuickItem* element) const {
        fenster->bild();
        fenster->klicken(element);
    }
    // The click gives the field the focus, and the keys then go to the window, which passes them
    // on to it. Only Latin-1 characters can be typed this way.
    void tippen(QQuickItem* feld, const QString& text) const {
        klicken(feld);
        for (const QChar zeichen : text)
            QTest::keyClick(&fenster->fenster(), zeichen.toLatin1());
    }
};

TEST(EinrichtungAnsicht, WasDieErsteEinrichtungUndDieSeiteEinstellungenZeigen) {
    using Stand = std::optional<PraxisschluesselStand>;
    // Includes the empty value, where the state of the key is not known, next to the four known
    // states. With two kinds of start and two kinds of access this gives 20 combinations.
    const Stand staende[] = {std::nullopt, PraxisschluesselStand::Passt, PraxisschluesselStand::NochKeiner,
                             PraxisschluesselStand::Fehlt, PraxisschluesselStand::Anderer};
    for (const bool erster : {true, false}) {
        for (const bool zugang : {false, true}) {
            // One view serves the five key states in turn, so the warning must also disappear
            // again when the state changes, as from Anderer back to the first state of a new
            // round.
            Ansicht a(erster, zugang);
            ASSERT_TRUE(a.fenster->geladen()) << a.fenster->fehler().toStdString();
            for (const auto& stand : staende) {
                SCOPED_TRACE(testing::Message() << "erster Start " << erster << ", Zugang " << zugang
                                                << ", Schlüssel " << (stand ? static_cast<int>(*stand) : -1));
                Ansichtszustand::Schluessel(*a.vm, stand);
                // Only a missing or a different key is a problem, and only on the settings page.
                // The first setup stays without a warning in the same states, and NochKeiner gives
                // none anywhere.
                const bool problem = !erster && (stand == PraxisschluesselStand::Fehlt ||
                                                 stand == PraxisschluesselStand::Anderer);
                EXPECT_EQ(a.sichtbar("Schluesselwarnung"), problem);
                if (problem) {
                    EXPECT_EQ(a.text("SchluesselTitel"),
                              stand == PraxisschluesselStand::Anderer
                                  ? "Dieser Arbeitsplatz hat einen anderen Praxisschlüssel als die Praxis"
                                  : "Diesem Arbeitsplatz fehlt der Praxisschlüssel");
                }
                // Both conditions count: the first setup hides these cards even with an access,
                // and the settings page hides them without one.
                EXPECT_EQ(a.sichtbar("Weitere"), !erster && zugang);
                EXPECT_EQ(a.sichtbar("Datensicherung"), !erster && zugang);
                EXPECT_EQ(a.sichtbar("Abbrechen"), erster);
                for (const char* immer :
                     {"Datenbankkarte", "Datenbankrechner", "Gdt", "Arbeitsplatz", "Speichern"})
                    EXPECT_TRUE(a.sichtbar(immer)) << immer;
                EXPECT_EQ(a.text("Titel"), erster ? "Ordavin einrichten" : "Einstellungen");
                EXPECT_EQ(a.text("Untertitel"), a.vm->untertitel());
            }
        }
    }

    // Without a database-machine starter the offer to become the database machine is hidden.
    Ansicht ohne(true, false, false);
    EXPECT_FALSE(ohne.sichtbar("Datenbankrechner"));
    // The workstation cards appear once the page reports a database access.
    Ansicht seite(false);
    // Built without an access, the page starts without the cards; they have to appear in the same
    // window once the view model reports the connection.
    EXPECT_FALSE(seite.sichtbar("Weitere"));
    Ansichtszustand::Verbunden(*seite.vm, true);
    EXPECT_TRUE(seite.sichtbar("Weitere"));
    EXPECT_TRUE(seite.sichtbar("Datensicherung"));
}

TEST(EinrichtungAnsicht, JedeStatuszeileZeigtGenauEinSymbolUndGehtOhneMeldung) {
    Ansicht a(false, true);
    struct Fall {
        std::optional<QString> meldung;
        bool gut;
    };
    // The order matters: the last case follows a failure, so the row must vanish when its message
    // goes, even though the result is still marked as not good.
    const Fall faelle[] = {{std::nullopt, true},
                           {QStringLiteral("Übernommen."), true},
                           {QStringLiteral("Der Code ist unlesbar."), false},
                           {std::nullopt, false}};
    using Setzer = std::function<void(bool, std::optional<QString>)>;
    // Brings both status rows to one signature, so the same cases run over each of them.
    const std::pair<const char*, Setzer> zeilen[] = {
        {"CodeStatus", [&](bool gut, auto meldung) { Ansichtszustand::Code(*a.vm, gut, meldung); }},
        {"SicherungStatus",
         [&](bool gut, auto meldung) { Ansichtszustand::Sichern(*a.vm, false, gut, meldung); }},
    };
    for (const auto& [name, setzen] : zeilen) {
        for (const auto& fall : faelle) {
            SCOPED_TRACE(testing::Message() << name << " " << fall.meldung.value_or("(null)").toStdString());
            setzen(fall.gut, fall.meldung);
            // Stops the test on a mismatch, because the symbols inside the row are only worth
            // checking when the row is shown.
            ASSERT_EQ(a.sichtbar(name), fall.meldung.has_value());
            if (!fall.meldung)
                continue;
            EXPECT_EQ(a.in(name, "gut")->isVisible(), fall.gut);
            EXPECT_EQ(a.in(name, "schlecht")->isVisible(), !fall.gut);
            EXPECT_EQ(a.in(name, "meldung")->property("text").toString(), *fall.meldung);
        }
    }
}

TEST(EinrichtungAnsicht, ZeigtWasDasViewModelMeldet) {
    Ansicht a(false, true);
    EXPECT_EQ(a.text("KennwortHinweis"), a.vm->kennwortHinweis());
    EXPECT_EQ(a.e("Arbeitsplatzname")->property("placeholderText").toString(), a.vm->arbeitsplatzVorschlag());
    EXPECT_FALSE(a.vm->arbeitsplatzVorschlag().isEmpty());
    EXPECT_FALSE(a.sichtbar("GdtHinweis"));

    // The connection check: the button is off while it runs, the chip shows its success.
    Ansichtszustand::Pruefung(*a.vm, true, false, QStringLiteral("Verbindung wird geprüft …"));
    // The running check also keeps the success chip away; the chip needs a check that has ended
    // well, as in the next step.
    EXPECT_FALSE(a.e("Pruefen")->isEnabled());
    EXPECT_FALSE(a.sichtbar("Verbunden"));
    EXPECT_EQ(a.text("Pruefergebnis"), "Verbindung wird geprüft …");
    Ansichtszustand::Pruefung(*a.vm, false, true, QStringLiteral("Verbunden. Die Datenbank ist bereit."));
    EXPECT_TRUE(a.e("Pruefen")->isEnabled());
    EXPECT_TRUE(a.sichtbar("Verbunden"));
    EXPECT_EQ(a.text("Pruefergebnis"), "Verbunden. Die Datenbank ist bereit.");
    // Without a message the result line is hidden, not just empty.
    Ansichtszustand::Pruefung(*a.vm, false, false, std::nullopt);
    EXPECT_FALSE(a.sichtbar("Pruefergebnis"));

    // The chips of the last nightly backup: at most one.
    Kern::Sicherung::Sicherungsstand gut{"2026-12-16", "02:30:00", true, "a.zip", "praxisserver", {}, 120};
    auto schlecht = gut;
    schlecht.Ok = false;
    struct Fall {
        bool geladen;
        std::optional<Kern::Sicherung::Sicherungsstand> stand;
        const char* chip;
    };
    // The first two cases both lack a backup state. Only after loading does this mean that there
    // was no nightly backup; before that, no chip may claim it.
    const Fall faelle[] = {{false, std::nullopt, nullptr},
                           {true, std::nullopt, "Keine nächtliche Sicherung"},
                           {true, gut, "Gesichert"},
                           {true, schlecht, "Fehlgeschlagen"}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.chip ? fall.chip : "nicht geladen");
        Ansichtszustand::LetzteSicherung(*a.vm, fall.geladen, fall.stand,
                                         QStringLiteral("Satz zur Sicherung"));
        // Collects whatever chips are visible and compares the whole list, so a second chip shown
        // by mistake fails the test just like a missing one.
        QStringList chips;
        for (const char* name : {"Gesichert", "Fehlgeschlagen", "KeineSicherung"}) {
            if (a.sichtbar(name))
                chips << a.text(name);
        }
        EXPECT_EQ(chips, fall.chip ? QStringList{QString::fromUtf8(fall.chip)} : QStringList{});
        EXPECT_EQ(a.text("SicherungText"), "Satz zur Sicherung");
    }
    Ansichtszustand::Sichern(*a.vm, true, false, QStringLiteral("Wird gesichert …"));
    // While a backup runs, restoring is locked as well, not only starting another backup.
    EXPECT_FALSE(a.e("JetztSichern")->isEnabled());
    EXPECT_FALSE(a.e("Zurueckspielen")->isEnabled());
    Ansichtszustand::Sichern(*a.vm, false, true, QStringLiteral("Gesichert."));
    EXPECT_TRUE(a.e("JetztSichern")->isEnabled());
    EXPECT_TRUE(a.e("Zurueckspielen")->isEnabled());

    // Before a code exists only its button; then the code masked until "Anzeigen".
    EXPECT_TRUE(a.sichtbar("CodeZeigen"));
    EXPECT_FALSE(a.sichtbar("Codebereich"));
    a.vm->code()->Setzen(QStringLiteral("ORDAVIN1-GEHEIM"));
    EXPECT_FALSE(a.sichtbar("CodeZeigen"));
    EXPECT_TRUE(a.sichtbar("Codebereich"));
    // Checked right after the code is set: it must start out masked, and only the click below may
    // reveal it.
    EXPECT_EQ(a.text("Code"), Bullets);
    EXPECT_EQ(a.text("CodeUmschalten"), "Anzeigen");
    a.klicken("CodeUmschalten");
    EXPECT_EQ(a.text("Code"), "ORDAVIN1-GEHEIM");
    EXPECT_EQ(a.text("CodeUmschalten"), "Verbergen");
    EXPECT_FALSE(a.sichtbar("CodeHinweis"));
    Ansichtszustand::CodeHinweis(*a.vm, QStringLiteral("Ohne Praxisschlüssel."));
    EXPECT_TRUE(a.sichtbar("CodeHinweis"));
    // The copy message must not be there before the click, or the wait after it would prove
    // nothing.
    EXPECT_FALSE(a.sichtbar("CodeMeldung"));
    a.klicken("CodeKopieren");
    ASSERT_TRUE(warten([&] { return a.sichtbar("CodeMeldung"); }));
    EXPECT_EQ(a.text("CodeMeldung"), a.vm->code()->meldung());

    // The footer: the error in red, the success in green.
    Ansichtszustand::Ergebnis(*a.vm, QStringLiteral("Bitte den Rechner eintragen."), std::nullopt);
    // Unlike the status rows, the footer is checked by its text: the line that does not apply has
    // to be empty. The second call passes no error, so the old one must go when the success comes.
    EXPECT_EQ(a.text("Fehler"), "Bitte den Rechner eintragen.");
    EXPECT_EQ(a.text("Erfolg"), "");
    Ansichtszustand::Ergebnis(*a.vm, std::nullopt, QStringLiteral("Die Einstellungen sind gespeichert."));
    EXPECT_EQ(a.text("Fehler"), "");
    EXPECT_EQ(a.text("Erfolg"), "Die Einstellungen sind gespeichert.");
}

TEST(EinrichtungAnsicht, DieKnoepfeLoesenIhreBefehleAus) {
    struct Fall {
        const char* knopf;
        const char* aufruf; // what the dialog service is asked
    };
    // Pairs each button with the first dialog call its command makes. The call serves as proof
    // that the click reached the right command, without carrying the command through.
    const Fall faelle[] = {
        {"CodeAusDatei", "DateiOeffnen"},      {"ImportWaehlen", "DateipfadWaehlen"},
        {"ExportWaehlen", "DateipfadWaehlen"}, {"SchluesselNeuAnlegen", "Fragen"},
        {"JetztSichern", "DateiSpeichern"},    {"Zurueckspielen", "DateiOeffnen"},
        {"CodeSpeichern", "DateiSpeichern"},   {"DatenbankrechnerStarten", "Fenster"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.knopf);
        // A fresh view for each button, so the first recorded call belongs to this click and not
        // to an earlier one.
        Ansicht a(false, true);
        // A missing key brings up the key warning and a set code brings up the code area. Both are
        // hidden otherwise, and a hidden button could not be clicked.
        Ansichtszustand::Schluessel(*a.vm, PraxisschluesselStand::Fehlt);
        a.vm->code()->Setzen(QStringLiteral("ORDAVIN1-GEHEIM"));
        a.klicken(fall.knopf);
        // The command may reach the dialog only after some events, so the test waits for a
        // recorded call instead of looking right after the click.
        ASSERT_TRUE(warten([&] { return !a.dialoge.aufrufe.empty(); }, 5000));
        EXPECT_EQ(a.dialoge.aufrufe.front().art, QString::fromLatin1(fall.aufruf));
    }

    // Saving without a server names what is missing; "Abbrechen" of the first setup says so.
    Ansicht erste(true);
    QSignalSpy abgebrochen(erste.vm.get(), &EinrichtungViewModel::abgebrochen);
    erste.klicken("Speichern");
    EXPECT_EQ(erste.text("Fehler"),
              "Bitte den Rechner eintragen, auf dem die Datenbank der Praxis läuft (Name "
              "oder IP-Adresse).");
    // The view only passes the wish on as a signal; the window stays open, so the test can go on
    // using it below.
    erste.klicken("Abbrechen");
    EXPECT_EQ(abgebrochen.count(), 1);
    erste.klicken("Pruefen");
    ASSERT_TRUE(warten([&] { return erste.vm->hatPruefung(); }, 5000));
    EXPECT_EQ(erste.text("Pruefergebnis"), "Bitte zuerst den Rechner der Datenbank eintragen.");
    // No code has been typed, so taking it over must end in the failure symbol.
    erste.klicken("CodeUebernehmen");
    ASSERT_TRUE(warten([&] { return erste.sichtbar("CodeStatus"); }, 5000));
    EXPECT_TRUE(erste.in("CodeStatus", "schlecht")->isVisible());
}

TEST(EinrichtungAnsicht, TextfelderKaestchenUndAuswahlSchreibenZurueck) {
    Ansicht a(true);
    struct Feld {
        const char* name;
        std::function<QString()> lesen;
        std::function<void(const QString&)> setzen;
    };
    auto* vm = a.vm.get();
    // Each entry ties an item name to the getter and setter of the property behind it, so a field
    // bound to the wrong property shows up in one of the two directions.
    const Feld felder[] = {
        {"CodeEingabe", [vm] { return vm->codeEingabe(); }, [vm](auto t) { vm->setCodeEingabe(t); }},
        {"ServerFeld", [vm] { return vm->server(); }, [vm](auto t) { vm->setServer(t); }},
        {"Benutzer", [vm] { return vm->benutzer(); }, [vm](auto t) { vm->setBenutzer(t); }},
        {"Kennwort", [vm] { return vm->kennwort(); }, [vm](auto t) { vm->setKennwort(t); }},
        {"Importdatei", [vm] { return vm->importdatei(); }, [vm](auto t) { vm->setImportdatei(t); }},
        {"Exportdatei", [vm] { return vm->exportdatei(); }, [vm](auto t) { vm->setExportdatei(t); }},
        {"GdtId", [vm] { return vm->gdtId(); }, [vm](auto t) { vm->setGdtId(t); }},
        {"Arbeitsplatzname", [vm] { return vm->arbeitsplatzname(); },
         [vm](auto t) { vm->setArbeitsplatzname(t); }},
    };
    for (const auto& feld : felder) {
        SCOPED_TRACE(feld.name);
        // First from the model to the field. The typing below then runs the other way, and it also
        // shows that the field still follows the model's clearing just before.
        feld.setzen(QStringLiteral("vom Modell"));
        EXPECT_EQ(a.text(feld.name), "vom Modell");
        // Empties the field through the model, so that "getippt" is not added to the text from
        // before.
        feld.setzen(QString());
        a.tippen(a.e(feld.name), QStringLiteral("getippt"));
        EXPECT_EQ(feld.lesen(), "getippt");
    }

    // The check box, both ways.
    a.vm->setImportdateiLoeschen(false);
    EXPECT_FALSE(a.e("ImportdateiLoeschen")->property("checked").toBool());
    a.klicken("ImportdateiLoeschen");
    EXPECT_TRUE(a.vm->importdateiLoeschen());

    // The character sets by their names; a choice writes the entry back, the model's choice shows.
    auto* auswahl = a.e("Zeichensatz");
    // Four entries, with the second one, index 1, chosen at the start; the Down key further below
    // relies on this starting point.
    ASSERT_EQ(auswahl->property("count").toInt(), 4);
    EXPECT_EQ(auswahl->property("currentIndex").toInt(), 1);
    // The list shows each entry by its name.
    auto* liste = auswahl->property("popup").value<QObject*>();
    ASSERT_NE(liste, nullptr);
    // Opened through the property, since its rows are to be read here and not clicked.
    liste->setProperty("visible", true);
    QStringList namen;
    // Walks down the visual tree and keeps visible, non-empty texts, so the test needs no
    // knowledge of how a row is built.
    const std::function<void(QQuickItem*)> sammeln = [&](QQuickItem* element) {
        if (element->inherits("QQuickText") && element->isVisible() &&
            !element->property("text").toString().isEmpty())
            namen << element->property("text").toString();
        for (auto* kind : element->childItems())
            sammeln(kind);
    };
    ASSERT_TRUE(warten(
        [&] {
            // Emptied on each attempt; otherwise the names found by earlier attempts would add up
            // and the count of four would mean nothing.
            namen.clear();
            if (auto* zeilen = liste->property("contentItem").value<QQuickItem*>())
                sammeln(zeilen);
            return namen.size() == 4;
        },
        5000));
    EXPECT_EQ(namen, (QStringList{"7 Bit (DIN 66003)", "IBM CP437 (Vorgabe, wie bisher)", "ISO 8859-1",
                                  "ISO 8859-15 (GDT 3.5)"}));
    // Closed again, so the key below acts on the box itself: Down moves from index 1 to 2, which
    // is Iso88591.
    liste->setProperty("visible", false);
    auswahl->forceActiveFocus();
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Down);
    EXPECT_EQ(a.vm->zeichensatz().Wert, Kern::Gdt::GdtZeichensatz::Iso88591);
    a.vm->setZeichensatz(EinrichtungViewModel::Zeichensaetze().at(3));
    EXPECT_EQ(auswahl->property("currentIndex").toInt(), 3);
    // This is what the closed box displays. The right index alone would not show that the entry
    // appears by its name.
    auto* gezeigt = auswahl->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(gezeigt, nullptr);
    bool nameGezeigt = false;
    for (auto* text : gezeigt->findChildren<QQuickItem*>())
        nameGezeigt |= text->property("text").toString() == QStringLiteral("ISO 8859-15 (GDT 3.5)");
    EXPECT_TRUE(nameGezeigt);
}

TEST(EinrichtungAnsicht, DerPortBleibtEineGanzeZahlVonEinsBis65535) {
    Ansicht a(true);
    auto* feld = a.in("Port", "zahl");
    auto zahl = [&] { return a.vm->port(); };
    EXPECT_EQ(feld->property("text").toString(), "27017") << "ohne Tausenderpunkt";
    struct Fall {
        const char* getippt;
        QVariant port;
    };
    // The limits take effect while typing: 70000 becomes 65535 and 0 becomes 1. An empty box gives
    // an invalid QVariant, not 0 or the last port.
    const Fall faelle[] = {{"1234", 1234.0}, {"70000", 65535.0}, {"0", 1.0}, {"", QVariant()}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.getippt);
        feld->setProperty("text", QString());
        // For the empty case a "5" is typed and then deleted, so the box is emptied by keys as a
        // user would do it, and the port has held a value before.
        a.tippen(feld, QString::fromLatin1(*fall.getippt ? fall.getippt : "5"));
        if (!*fall.getippt) {
            // An emptied box: the port holds no value.
            QTest::keyClick(&a.fenster->fenster(), Qt::Key_Backspace);
        }
        EXPECT_EQ(zahl(), fall.port);
    }
    a.vm->setPort(27017);
    // Moves the focus away, so the number set by the model is checked in a box that is not being
    // edited.
    a.klicken(a.e("Benutzer"));
    EXPECT_EQ(feld->property("text").toString(), "27017");
    a.klicken(feld);
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Up);
    EXPECT_EQ(zahl().toDouble(), 27018);
    // Up has led from 27017 to 27018, so two steps down must end at 27016, one below the start.
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Down);
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Down);
    EXPECT_EQ(zahl().toDouble(), 27016);
    EXPECT_EQ(feld->property("text").toString(), "27016");
}

/// Collects what the program writes to the log while it lives.
struct Mitschrift {
    // Static because a message handler is a plain function pointer and its lambda can capture
    // nothing. All recorders thus share one list, and only one may live at a time. The mutex is
    // needed since messages can come from other threads.
    static inline std::mutex m;
    static inline QStringList zeilen;
    QtMessageHandler vorher;
    Mitschrift() {
        std::lock_guard sperre(m);
        zeilen.clear();
        // Keeps the previous handler for the destructor to put back. Until then messages are only
        // collected here and do not reach that handler.
        vorher = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard sperre(m);
            zeilen << text;
        });
    }
    ~Mitschrift() { qInstallMessageHandler(vorher); }
    bool enthaelt(const QString& text) {
        std::lock_guard sperre(m);
        return std::any_of(zeilen.begin(), zeilen.end(), [&](const QString& z) { return z.contains(text); });
    }
};

TEST(EinrichtungAnsicht, KennwortUndCodeBleibenGeheim) {
    // Created before the view, so it also hears what the view writes while it is built and used.
    Mitschrift mitschrift;
    Ansicht a(false, true);
    auto& fenster = a.fenster->fenster();

    // The password box shows bullets only and neither copies nor cuts.
    auto* kennwort = a.e("Kennwort");
    a.tippen(kennwort, QStringLiteral("geheim7"));
    EXPECT_EQ(a.vm->kennwort(), "geheim7");
    // One bullet per typed character, seven for "geheim7", unlike the fixed 32 of the setup code.
    EXPECT_EQ(kennwort->property("displayText").toString(), QString(7, QChar(0x2022)));
    // A known text in the clipboard, so that any copy would be noticed by its replacement.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    QTest::keyClick(&fenster, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&fenster, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&fenster, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");
    // A cut would also remove the selected text, so the password must still be complete after
    // Ctrl+X.
    EXPECT_EQ(a.vm->kennwort(), "geheim7");

    // The setup-code box takes no line break from Enter.
    auto* code = a.e("CodeEingabe");
    a.tippen(code, QStringLiteral("ab"));
    // The Return falls between the two halves; a line break taken from it would stand in the
    // middle of "abcd".
    QTest::keyClick(&fenster, Qt::Key_Return);
    a.tippen(code, QStringLiteral("cd"));
    EXPECT_EQ(a.vm->codeEingabe(), "abcd");

    // A shown code is for the eyes only; nothing of it or the password reaches the log.
    a.vm->code()->Setzen(QStringLiteral("ORDAVIN1-STRENGGEHEIM"));
    a.klicken("CodeUmschalten");
    EXPECT_EQ(a.text("Code"), "ORDAVIN1-STRENGGEHEIM");
    // Hiding must bring the mask back, so showing the code once does not leave it open.
    a.klicken("CodeUmschalten");
    EXPECT_EQ(a.text("Code"), Bullets);
    EXPECT_FALSE(mitschrift.enthaelt(QStringLiteral("geheim7")));
    // Searches for the distinctive end of the code, so a line holding only that part of it would
    // be found too.
    EXPECT_FALSE(mitschrift.enthaelt(QStringLiteral("STRENGGEHEIM")));
}

} // namespace
