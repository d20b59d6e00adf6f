/*
 * Takes pictures of two parts of the program in light and dark and at two sizes: the dialog that
 * sends a prescription by e-mail, and the page that lists what was sent. The dialog is opened
 * through the dialog service above an owner window and is photographed twice, at the top and
 * scrolled to the end. The page sits in a test window and gets its rows from a test database, or
 * no database at all. Both suites share the helpers for waiting, file names and parameter lists,
 * and in both the name in the parameter decides which data is prepared and what must be visible.
 */
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Sendepraxis.h"
#include "Bildtestname.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/VersandSeiteViewModel.h"

#include <MongoTestServer.h>
#include <QDir>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;

// The tests compare the name with fixed words such as "fehler" or "leer", so a new name needs its
// own branch or falls into the default one.
struct Bild {
    const char* name;
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

void PrintTo(const Bild& b, std::ostream* aus) {
    *aus << b.name << (b.dunkel ? "-dunkel" : "-hell") << (b.klein ? "-1366x768" : "");
}

// A named function rather than a lambda, because both suites below use it.
std::string Testname(const ::testing::TestParamInfo<Bild>& info) {
    return Bildtestname(info.param.name, info.param.dunkel, info.param.klein);
}

// The ASSERT leaves only this function: a null picture marks the test as failed, but the caller
// goes on. The prefix keeps pictures of the same parameter apart, as with "senden-" and
// "senden-unten-".
void Speichern(const QImage& bild, const std::string& vorsatz, const Bild& b) {
    ASSERT_FALSE(bild.isNull());
    const auto datei = QString::fromStdString(vorsatz + b.name + (b.dunkel ? "-dunkel" : "-hell") +
                                              (b.klein ? "-1366x768" : "") + ".png");
    EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
}

// The condition never holds, so the event loop runs for the full 150 ms and pending layout and
// drawing get done.
void Ruhen() {
    warten([] { return false; }, 150);
}

// ---- the send dialog, opened through the program's dialog service ------------------------------------

class SendenBilder : public ::testing::TestWithParam<Bild> {
protected:
    // Colours are shared by the whole process; later tests expect them light.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

TEST_P(SendenBilder, ZeigtDenDialogHellUndDunkel) {
    ORDAVIN_BRAUCHT_MONGO();
    const auto& b = GetParam();
    const std::string name = b.name;
    Themes::Farben::instanz().setDunkel(b.dunkel);
    Sendepraxis praxis;
    auto arzt = praxis.Arzt();
    // Without a sender address the account is incomplete. No pharmacies are stored in this case
    // either, so the recipient list must stay empty.
    if (name == "unvollstaendig") {
        arzt.Smtp->AbsenderAdresse.clear();
    } else {
        praxis.Ablegen("Adler-Apotheke", "rezepte@adler-apotheke.de");
        praxis.Ablegen("Linden-Apotheke Freiburg", "bestellung@linden-apotheke-freiburg.de");
        praxis.Ablegen("Mond-Apotheke", "rezepte@mond-apotheke.de");
        // Reads the settings, changes one field and hands the whole set back, so the other values
        // are kept.
        auto einstellungen = praxis.probe.umgebung->Einstellungen();
        einstellungen.Drucker = "Empfang (HP LaserJet)";
        praxis.probe.umgebung->EinstellungenUebernehmen(einstellungen);
    }
    Probefenster besitzer("import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }");
    Dialoge::Dialoge dienst(&besitzer.fenster());
    auto vm = praxis.Ungeladen(arzt, name != "fehler");
    // The future finishes when the dialog closes; the window itself is not returned and has to be
    // found by its title.
    auto ergebnis = dienst.Fenster(vm.get());
    // Becomes null by itself once the window is deleted, which the last wait of this test looks
    // for.
    QPointer<QQuickWindow> fenster;
    // The single equals sign is meant: each round stores the window found, and the wait ends when
    // it is not null.
    ASSERT_TRUE(
        warten([&] { return (fenster = offenesFenster(QStringLiteral("Rezept per E-Mail senden"))); }));
    ASSERT_TRUE(warten([&] { return vm->empfaenger()->anzahl() == (name == "unvollstaendig" ? 0 : 3); }));
    if (name != "unvollstaendig")
        vm->empfaenger()->at(1)->setGewaehlt(true);
    // The message is set directly on the view model, so no mail has to fail for this picture.
    if (name == "fehler")
        vm->setFehler(
            QStringLiteral("Die E-Mail ließ sich nicht senden (Der Server smtp.beispielpost.de lehnte "
                           "die Anmeldung ab). Bitte Benutzername und Kennwort des Behandlers prüfen."));
    // Stands for the small screen by limiting the height; the content then has to scroll while
    // title and buttons stay whole.
    if (b.klein)
        fenster->setMaximumHeight(728);
    Ruhen();
    EXPECT_EQ(fenster->width(), 760);
    EXPECT_LE(fenster->height(), b.klein ? 728 : 900);
    EXPECT_TRUE(ganzSichtbar(element(fenster, QStringLiteral("Senden"))));
    EXPECT_TRUE(ganzSichtbar(element(fenster, QStringLiteral("Abbrechen"))));
    EXPECT_TRUE(ganzSichtbar(element(fenster, QStringLiteral("Titel"))));
    // The account hint belongs to the incomplete account alone and must be hidden otherwise.
    EXPECT_EQ(element(fenster, QStringLiteral("Kontohinweis"))->isVisible(), name == "unvollstaendig");
    Speichern(fenster->grabWindow(), "senden-", b);

    // And scrolled to the end, where the print option and the error bar are.
    auto* flaeche =
        element(fenster, QStringLiteral("rollbereich"))->property("contentItem").value<QQuickItem*>();
    // The furthest scroll position is content height less visible height: 900 in a view of 600
    // gives 300. Content of 500 would give -100, which the maximum turns into 0.
    flaeche->setProperty("contentY",
                         std::max(0.0, flaeche->property("contentHeight").toReal() - flaeche->height()));
    Ruhen();
    // Checked only after scrolling, since the bar may lie below the visible part before.
    if (name == "fehler") {
        EXPECT_TRUE(ganzSichtbar(element(fenster, QStringLiteral("Fehlerleiste"))));
    }
    Speichern(fenster->grabWindow(), "senden-unten-", b);

    // Closes the dialog by its own command and waits until the window is gone, while the view
    // model and the dialog service still exist.
    vm->abbrechenCommand()->execute();
    warten([&] { return ergebnis.isFinished(); }, 3000);
    warten([&] { return !fenster; }, 3000);
}

// Each name yields four entries, so three names make twelve pictures.
std::vector<Bild> Bilder(std::initializer_list<const char*> namen) {
    std::vector<Bild> alle;
    for (const bool klein : {false, true})
        for (const char* name : namen)
            for (const bool dunkel : {false, true})
                alle.push_back({name, dunkel, klein});
    return alle;
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, SendenBilder,
                         ::testing::ValuesIn(Bilder({"vollstaendig", "unvollstaendig", "fehler"})), Testname);

// ---- the outbox page in the administration window's page area -----------------------------------------

class VersandBilder : public ::testing::TestWithParam<Bild> {
protected:
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

// An error text alone decides the status: with one the entry counts as failed, without one as
// sent. Without a patient the subject stays empty as well.
Kern::Modell::Versandeintrag Eintrag(int minuten, std::string an, std::optional<std::string> patient,
                                     std::optional<std::string> fehler = std::nullopt) {
    Kern::Modell::Versandeintrag e;
    e.Zeit = Velmora::Core::Instant(sys_days{2025y / March / 5d} + 8h + minutes(minuten));
    e.Empfaenger = std::move(an);
    e.Patient = patient;
    if (patient)
        e.Betreff = "Rezept für " + *patient;
    // Must come before the next line, which moves the error text away.
    e.Status = fehler ? Kern::Modell::VersandStatus::Fehler : Kern::Modell::VersandStatus::Gesendet;
    e.Fehler = std::move(fehler);
    return e;
}

TEST_P(VersandBilder, ZeigtDieSeiteHellUndDunkel) {
    const auto& b = GetParam();
    const std::string name = b.name;
    Themes::Farben::instanz().setDunkel(b.dunkel);
    // The times as a practice in Germany reads them.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    // Created only where a database is wanted. The test database is declared before the
    // connection, so it outlives it.
    std::optional<Ordavin::Test::TestDatenbank> test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    // The server is asked for inside this branch, so the picture without a database does not
    // depend on one.
    if (name != "ohne-datenbank") {
        ORDAVIN_BRAUCHT_MONGO();
        test.emplace();
        db = std::make_shared<Kern::Datenbank::Datenbank>(test->Angaben());
    }
    if (name == "mit-daten") {
        const char* patienten[] = {"Erika Mustermann", "Max Mustermann", "Lina Okonkwo-Brandenburger",
                                   "Jonas Weißhaupt"};
        // Entries lie 37 minutes apart from 08:00 UTC; the last, 13 × 37 = 481 minutes later, is
        // at 16:01. Numbers 7 and 11 fail with a short and a long text, 4 has no patient and 9 has
        // a very long address.
        for (int i = 0; i < 14; ++i) {
            std::optional<std::string> fehler;
            if (i == 11)
                fehler = "Der Server smtp.beispielpost.de lehnte die Anmeldung ab (535 Authentication "
                         "failed). Bitte "
                         "Benutzername und Kennwort des Behandlers unter Stammdaten prüfen.";
            if (i == 7)
                fehler = "Keine Verbindung zum Server.";
            db->Versand().Hinzufuegen(
                Eintrag(i * 37,
                        i == 9 ? "bestellungen-und-rezepte@eine-sehr-lange-apotheken-adresse-im-schwarzwald."
                                 "example.org"
                               : "rezepte@apotheke-" + std::to_string(i) + ".de",
                        i == 4 ? std::nullopt : std::optional<std::string>(patienten[i % 4]), fehler),
                {});
        }
    }
    // The database is null for "ohne-datenbank", and the page has to cope with that.
    Probeumgebung probe({}, db);
    ViewModels::VersandSeiteViewModel vm(probe.umgebung);
    const QSize groesse = b.klein ? QSize(1044, 728) : QSize(1044, 800);
    Probefenster fenster(
        QStringLiteral("import QtQuick\nimport Ordavin\n"
                       "OFenster { id: f; required property QtObject vm; width: %1; height: %2;"
                       " title: \"Versand\"; Seitenbereich { anchors.fill: parent; seite: f.vm } }")
            .arg(groesse.width())
            .arg(groesse.height())
            .toUtf8(),
        {{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&vm))}});
    ASSERT_TRUE(fenster.geladen()) << fenster.fehler().toStdString();
    // Loading has to finish in the case without a database too.
    auto laden = vm.Aktivieren();
    ASSERT_TRUE(warten([&] { return laden.isFinished(); }));
    Ruhen();
    EXPECT_TRUE(ganzSichtbar(fenster.finden(QStringLiteral("neuLaden"))));
    // An empty list and a missing database are told apart: the first shows only the empty hint,
    // the second only the warning.
    EXPECT_EQ(fenster.finden(QStringLiteral("leer"))->isVisible(), name == "leer");
    EXPECT_EQ(fenster.finden(QStringLiteral("warnung"))->isVisible(), name == "ohne-datenbank");
    Speichern(fenster.bild(), "versand-", b);
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, VersandBilder,
                         ::testing::ValuesIn(Bilder({"mit-daten", "leer", "ohne-datenbank"})), Testname);

} // namespace
