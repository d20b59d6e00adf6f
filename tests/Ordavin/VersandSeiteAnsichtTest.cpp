/*
 * Shows the dispatch history page in a real QML window and checks what its items display, found by
 * their object names. Versandansicht puts together the environment, the view model and the window;
 * a test fills the database, loads, lets the window draw and then reads item properties. One test
 * follows rows, theme colours and the reload button, the other when the note for an empty list is
 * visible. To look at the page in the middle of a load, the second test sends the connection
 * through a Haltestelle that holds the answer back.
 */
#include "Haltestelle.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/VersandSeiteViewModel.h"
#include "Probefenster.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <QColor>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::Versandeintrag;
using Kern::Modell::VersandStatus;
using ViewModels::VersandSeiteViewModel;

/// The page in the administration window's page area, as the window shows it.
struct Versandansicht {
    // The order is needed: the view model takes its environment from probe, and the window is
    // handed a pointer to vm. Destruction runs backwards, so the window goes before the object its
    // QML is bound to.
    Probeumgebung probe;
    VersandSeiteViewModel vm;
    Probefenster fenster;

    // Without an argument the page has no database. The view model is passed as a plain QObject*,
    // because the QML side declares vm as a required QtObject that must have a value when the
    // window is created.
    explicit Versandansicht(std::shared_ptr<Kern::Datenbank::Datenbank> db = nullptr)
        : probe({}, std::move(db)), vm(probe.umgebung),
          fenster(
              "import QtQuick\nimport Ordavin\n"
              "OFenster { id: f; required property QtObject vm; width: 1044; height: 728; title: \"Versand\";"
              " Seitenbereich { anchors.fill: parent; seite: f.vm } }",
              {{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&vm))}}) {}

    // A missing item is reported under its name; EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    QQuickItem* e(const char* name) const {
        auto* gefunden = fenster.finden(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }
    QString text(const char* name) const { return e(name)->property("text").toString(); }
    // Waits for the load's own future and calls bild() last, so that callers look at the page as
    // it is after the load.
    void laden() {
        auto zukunft = vm.Aktualisieren();
        EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }));
        fenster.bild();
    }
    /// The row's item of this name, from the list's row at this place.
    QQuickItem* inZeile(int zeile, const char* name) const {
        // Every row repeats the same object names, so the search has to start at one row's item.
        // itemAtIndex gives null for a row the list has not created, which means the row must be
        // in or near the visible part.
        QQuickItem* reihe = nullptr;
        QMetaObject::invokeMethod(e("eintraege"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, reihe),
                                  Q_ARG(int, zeile));
        EXPECT_NE(reihe, nullptr) << zeile;
        return reihe ? reihe->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }
};

// Patient and subject have no default, so a test states openly when one is absent; only the error
// may be left out.
Versandeintrag Eintrag(Velmora::Core::Instant zeit, std::string empfaenger, VersandStatus status,
                       std::optional<std::string> patient, std::optional<std::string> betreff,
                       std::optional<std::string> fehler = std::nullopt) {
    Versandeintrag e;
    e.Zeit = zeit;
    e.Empfaenger = std::move(empfaenger);
    e.Patient = std::move(patient);
    e.Betreff = std::move(betreff);
    e.Status = status;
    e.Fehler = std::move(fehler);
    return e;
}

TEST(VersandSeiteAnsicht, ZeigtDieZeilenMitZeitEmpfaengerPatientBetreffUndChip) {
    ORDAVIN_BRAUCHT_MONGO();
    // The page shows local time, so the zone is fixed before any row is formatted; otherwise the
    // expected times would depend on the machine.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    // On this day Germany is one hour ahead of UTC: 13:10 is shown as 14:10 and 12:00 as 13:00.
    const sys_days tag{2025y / March / 5d};
    // Long enough to need more than one line at the window's width, which the lineCount check
    // below relies on.
    const std::string langerFehler =
        "Der Server smtp.beispielpost.de lehnte die Anmeldung ab: Benutzername oder Kennwort sind falsch. "
        "Bitte die Zugangsdaten des Behandlers unter Stammdaten prüfen und es dann noch einmal versuchen, "
        "oder den E-Mail-Anbieter fragen, ob das Konto gesperrt ist.";
    db->Versand().Hinzufuegen(Eintrag(Velmora::Core::Instant(tag + 13h + 10min), "rezepte@linden-apotheke.de",
                                      VersandStatus::Gesendet, "Erika Mustermann",
                                      "Rezept für Erika Mustermann"),
                              {});
    db->Versand().Hinzufuegen(Eintrag(Velmora::Core::Instant(tag + 12h), "rezepte@mond-apotheke.de",
                                      VersandStatus::Fehler, "Max Mustermann", "Rezept für Max Mustermann",
                                      langerFehler),
                              {});
    // This row gathers the edge cases: a recipient too long for its column, a status converted
    // from the bare number 0, and neither patient nor subject.
    db->Versand().Hinzufuegen(
        Eintrag(Velmora::Core::Instant(tag + 11h),
                "bestellungen-und-rezepte-der-praxis@eine-sehr-lange-apotheken-adresse-"
                "im-schwarzwald.example.org, zweite-adresse@noch-eine-apotheke.example.org",
                static_cast<VersandStatus>(0), std::nullopt, std::nullopt),
        {});
    Versandansicht a(db);
    // If the QML failed to load there are no items to look up, so the test stops here and prints
    // the window's error.
    ASSERT_TRUE(a.fenster.geladen()) << a.fenster.fehler().toStdString();
    a.laden();
    EXPECT_EQ(a.text("seitentitel"), "Versand");
    EXPECT_EQ(a.text("untertitel"),
              "Rezepte, die per E-Mail an Apotheken gegangen sind – die neuesten zuerst.");
    EXPECT_FALSE(a.e("warnung")->isVisible());
    EXPECT_FALSE(a.e("leer")->isVisible());
    EXPECT_EQ(a.e("eintraege")->property("count").toInt(), 3);

    EXPECT_EQ(a.inZeile(0, "zeit")->property("text").toString(), "05.03.2025, 14:10 Uhr");
    EXPECT_EQ(a.inZeile(0, "empfaenger")->property("text").toString(), "rezepte@linden-apotheke.de");
    EXPECT_EQ(a.inZeile(0, "patientUndBetreff")->property("text").toString(),
              "Erika Mustermann · Rezept für Erika Mustermann");
    // The two chips exclude each other: a row shows either the sent or the not-sent one.
    EXPECT_TRUE(a.inZeile(0, "gesendet")->isVisible());
    EXPECT_FALSE(a.inZeile(0, "nichtGesendet")->isVisible());
    EXPECT_FALSE(a.inZeile(0, "fehler")->isVisible()) << "a sent mail has no error line";

    EXPECT_EQ(a.inZeile(1, "zeit")->property("text").toString(), "05.03.2025, 13:00 Uhr");
    EXPECT_FALSE(a.inZeile(1, "gesendet")->isVisible());
    EXPECT_TRUE(a.inZeile(1, "nichtGesendet")->isVisible());
    // Kept for the theme checks further down; they read this same item again without a new load,
    // so its colour has to change by binding.
    auto* fehler = a.inZeile(1, "fehler");
    EXPECT_TRUE(fehler->isVisible());
    EXPECT_EQ(fehler->property("text").toString(), QString::fromStdString(langerFehler));
    EXPECT_GT(fehler->property("lineCount").toInt(), 1) << "the error wraps";
    EXPECT_EQ(fehler->property("color").value<QColor>(), Themes::Farben::instanz().rotBrush());

    // Without patient and subject the dot stays between its blanks; a long recipient ends in an ellipsis.
    EXPECT_EQ(a.inZeile(2, "patientUndBetreff")->property("text").toString(), " · ");
    // truncated is true once a Text has shortened its content. The short address in row 0 is the
    // counter-check that it is not simply always set.
    EXPECT_TRUE(a.inZeile(2, "empfaenger")->property("truncated").toBool());
    EXPECT_FALSE(a.inZeile(0, "empfaenger")->property("truncated").toBool());
    EXPECT_TRUE(a.inZeile(2, "nichtGesendet")->isVisible()) << "an unknown outcome is not sent";

    // The red follows the theme while the page is open.
    Themes::Farben::instanz().setDunkel(true);
    EXPECT_EQ(fehler->property("color").value<QColor>(), QColor(0xFF, 0x9A, 0x8F));
    // The colours are one shared instance, so the light theme is put back here for whatever runs
    // next; the following check confirms the way back as well.
    Themes::Farben::instanz().setDunkel(false);
    EXPECT_EQ(fehler->property("color").value<QColor>(), QColor(0xB4, 0x23, 0x18));

    // The reload button reads the history again.
    db->Versand().Hinzufuegen(Eintrag(Velmora::Core::Instant(tag + 15h), "neu@beispiel.de",
                                      VersandStatus::Gesendet, "Erika Mustermann", "Rezept"),
                              {});
    // The click goes through the window and yields no future, so the growing row count is what the
    // test waits for.
    a.fenster.klicken(a.e("neuLaden"));
    ASSERT_TRUE(warten([&] { return a.e("eintraege")->property("count").toInt() == 4; }));
    a.fenster.bild();
    // Added last but dated 15:00, this mail comes first. The rows before it were added newest
    // first and kept that order, so the list goes by time and not by order of insertion.
    EXPECT_EQ(a.inZeile(0, "empfaenger")->property("text").toString(), "neu@beispiel.de");
}

TEST(VersandSeiteAnsicht, DerLeerhinweisZeigtSichNurOhneLadenOhneMeldungUndOhneZeilen) {
    {
        SCOPED_TRACE("ohne Datenbank");
        Versandansicht a;
        ASSERT_TRUE(a.fenster.geladen()) << a.fenster.fehler().toStdString();
        EXPECT_TRUE(a.e("leer")->isVisible()) << "before the first load";
        EXPECT_FALSE(a.e("warnung")->isVisible());
        // Without a database the load ends in a message, and that message takes the place of the
        // empty note although there are still no rows.
        a.laden();
        EXPECT_TRUE(a.e("warnung")->isVisible());
        EXPECT_EQ(a.text("meldung"), a.vm.meldung());
        EXPECT_EQ(a.e("meldung")->property("color").value<QColor>(), Themes::Farben::instanz().gelbBrush());
        EXPECT_FALSE(a.e("leer")->isVisible());
    }
    // Stands after the first block, which gets by without a server.
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    // The page's database answers only when let go, so the running load can be seen.
    Haltestelle halt(test.Angaben().Server, test.Angaben().Port);
    // Only server and port are replaced; the rest of the access stays, so the stop leads to the
    // same test database.
    auto angaben = test.Angaben();
    angaben.Server = "127.0.0.1";
    angaben.Port = halt.Port();
    Versandansicht a(std::make_shared<Kern::Datenbank::Datenbank>(angaben));
    ASSERT_TRUE(a.fenster.geladen()) << a.fenster.fehler().toStdString();
    // The future is kept because the load is still held up; the checks up to Loslassen() see the
    // page in that state.
    auto zukunft = a.vm.Aktivieren();
    a.fenster.bild();
    EXPECT_TRUE(a.vm.laedt());
    EXPECT_FALSE(a.e("leer")->isVisible()) << "while a load runs";
    // Must come before the wait, since the load cannot finish while its answer is held back.
    halt.Loslassen();
    ASSERT_TRUE(warten([&] { return zukunft.isFinished(); }));
    a.fenster.bild();
    EXPECT_TRUE(a.e("leer")->isVisible());
    EXPECT_FALSE(a.e("warnung")->isVisible());
    EXPECT_EQ(a.e("eintraege")->property("count").toInt(), 0);
    // The note lies in the card, over the transparent list.
    const auto karte =
        a.e("karte")->mapRectToScene(QRectF(0, 0, a.e("karte")->width(), a.e("karte")->height()));
    // Both rectangles are mapped to scene coordinates first, because each item's own coordinates
    // start at its own corner and could not be compared.
    const auto leer = a.e("leer")->mapRectToScene(QRectF(0, 0, a.e("leer")->width(), a.e("leer")->height()));
    EXPECT_TRUE(karte.contains(leer));
    // One pixel of play allows for rounding when the note is centred.
    EXPECT_NEAR(leer.center().x(), karte.center().x(), 1);
}

} // namespace
