/*
 * Shows the practice settings page in a real window and checks what reaches the screen: enabled
 * states, logo size, scrolling, error wrapping and the tab order. Each test builds an OffeneSeite,
 * which ties a view model to a QML window, then sets values on the view model or clicks and types
 * in the window, lets the page settle and compares the two sides. Tests that need stored settings
 * fill a test database first and load the page afterwards. The parameterised suites repeat this
 * for light and dark and for two window sizes and save pictures, with the theme as state shared by
 * the whole process.
 */
#include "../Fensterhilfen.h"
#include "../Probedialoge.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "Bildtestname.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/PraxisSeiteViewModel.h"
#include "TestDatenbank.h"

#include <MongoTestServer.h>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using ViewModels::PraxisSeiteViewModel;

/// The page in the administration window's page area, in a window of the given size.
struct OffeneSeite {
    // The order of these members matters: vm is built from probe and dialoge, and the window's QML
    // holds a pointer to vm. Destruction runs backwards, so the window goes first and its bindings
    // never see a dead view model.
    Probeumgebung probe;
    Probedialoge dialoge;
    PraxisSeiteViewModel vm;
    Probefenster fenster;

    // Without a db the page runs with no database, which the layout tests use. The size is written
    // into the QML text in place of %1 and %2, and vm is passed as a required property, so it has
    // to be there when the window is created.
    explicit OffeneSeite(QSize groesse, std::shared_ptr<Kern::Datenbank::Datenbank> db = nullptr,
                         Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen = {})
        : probe(std::move(einstellungen), std::move(db)), vm(probe.umgebung, dialoge),
          fenster(QStringLiteral("import QtQuick\nimport Ordavin\n"
                                 "OFenster { id: f; required property QtObject vm; width: %1; height: %2;"
                                 " title: \"Praxis\"; Seitenbereich { anchors.fill: parent; seite: f.vm } }")
                      .arg(groesse.width())
                      .arg(groesse.height())
                      .toUtf8(),
                  {{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&vm))}}) {}

    QQuickItem* element(const char* name) const { return fenster.finden(QString::fromLatin1(name)); }
    // Starts the load and waits until the future is finished. Finished does not mean that settings
    // were read, and a timeout is only a non-fatal failure, so tests that go on to edit the page
    // assert vm.geladen() afterwards.
    void laden() {
        auto zukunft = vm.Laden();
        EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }, 15000));
    }
    // The condition is never true, so the wait runs out its full limit of 100 and lets bindings
    // and layout catch up. Geometry read straight after a change could still be the old one.
    void ruhen() {
        warten([] { return false; }, 100);
    }
};

/// A logo as wide as a practice's letterhead: a band with a gradient and a circle.
QByteArray Logo() {
    QImage bild(480, 120, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill gives the area outside the band a defined,
    // transparent background.
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    QLinearGradient verlauf(0, 0, 480, 0);
    verlauf.setColorAt(0, QColor(0xB4, 0x53, 0x09));
    verlauf.setColorAt(1, QColor(0x0F, 0x76, 0x6E));
    maler.setBrush(verlauf);
    maler.setPen(Qt::NoPen);
    maler.drawRoundedRect(QRectF(0, 20, 480, 80), 16, 16);
    maler.setBrush(Qt::white);
    maler.drawEllipse(QPointF(60, 60), 28, 28);
    // Painting has to end before the image is encoded, because the painter would otherwise still
    // be active on it.
    maler.end();
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return bytes;
}

TEST(PraxisSeiteAnsicht, DerPdfVerweisIstOhneOrdnerGesperrtUndBehaeltSeinenHaken) {
    // The fields take input only once the page has read the stored settings.
    ORDAVIN_BRAUCHT_MONGO();
    // Declared before the page, so the test database outlives the page that is connected to it.
    Ordavin::Test::TestDatenbank test;
    OffeneSeite seite({1100, 800}, std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben()));
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    seite.laden();
    ASSERT_TRUE(seite.vm.geladen());
    auto* verweis = seite.element("pdfVerweis");
    ASSERT_NE(verweis, nullptr);
    seite.vm.setPdfVerweis(true);
    // Spaces instead of an empty text: a blank folder has to count as no folder. The box is then
    // locked but keeps its tick, so that entering a folder brings the earlier choice back.
    seite.vm.setPdfOrdner("   ");
    seite.ruhen();
    EXPECT_FALSE(verweis->isEnabled());
    EXPECT_TRUE(verweis->property("checked").toBool());

    seite.vm.setPdfOrdner("/srv/rezepte");
    seite.ruhen();
    EXPECT_TRUE(verweis->isEnabled());
    // The boxes, the segments and the text fields write back to the page.
    auto* rollbereich = seite.element("rollbereich");
    // The scroll area wraps the item that really scrolls, reached through contentItem. Its largest
    // contentY is the content height minus the visible height, so this jumps to the end, where the
    // boxes clicked next lie inside the window.
    auto* flaeche = rollbereich->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flaeche, nullptr);
    flaeche->setProperty("contentY", flaeche->property("contentHeight").toReal() - flaeche->height());
    seite.ruhen();
    // The box was ticked from the view model above, so one click has to clear it there too.
    klicken(&seite.fenster.fenster(), verweis);
    EXPECT_FALSE(seite.vm.pdfVerweis());
    klicken(&seite.fenster.fenster(), seite.element("befundzeilen"));
    EXPECT_TRUE(seite.vm.befundzeilen());
    klicken(&seite.fenster.fenster(), seite.element("tropfen"));
    EXPECT_TRUE(seite.vm.istTropfen());
    klicken(&seite.fenster.fenster(), seite.element("tropfen"));
    EXPECT_TRUE(seite.vm.istTropfen()) << "a click on the ticked form changes nothing";
    auto* fenster = &seite.fenster.fenster();
    fenster->requestActivate();
    warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
    auto* ordner = seite.element("pdfOrdner");
    ordner->forceActiveFocus();
    // The cursor goes to the end so that the typed keys are appended: "/srv/rezepte" becomes
    // "/srv/rezepte/x".
    ordner->setProperty("cursorPosition", ordner->property("text").toString().size());
    QTest::keyClick(fenster, '/');
    QTest::keyClick(fenster, 'x');
    EXPECT_EQ(seite.vm.pdfOrdner(), QStringLiteral("/srv/rezepte/x"));
}

TEST(PraxisSeiteAnsicht, DasLogoErscheintInSeinerGroesseOderKleinerBisHoechstens220Mal64) {
    OffeneSeite seite({1100, 800});
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    // The expected factor is the smallest of 1, 220 / width and 64 / height. For 480 × 120 these
    // are 1, 0.458 and 0.533, so the width decides and gives 220 × 55; for 100 × 400 the height
    // decides with 0.16 and gives 16 × 64. The factor 1 keeps 40 × 20 from being enlarged.
    const struct {
        QSize bild;
        QSizeF gezeigt;
    } faelle[] = {{{40, 20}, {40, 20}},
                  {{480, 120}, {220, 55}},
                  {{100, 400}, {16, 64}},
                  {{300, 64}, {220, 220 * 64 / 300.0}}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.bild.width());
        QImage bild(fall.bild, QImage::Format_RGB32);
        bild.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer puffer(&bytes);
        puffer.open(QIODevice::WriteOnly);
        bild.save(&puffer, "PNG");
        // One page takes all the logos in turn, so each case also checks that the size follows a
        // replaced logo.
        seite.vm.LogoSetzen(bytes);
        seite.ruhen();
        auto* logo = seite.element("logo");
        EXPECT_NEAR(logo->width(), fall.gezeigt.width(), 0.5);
        EXPECT_NEAR(logo->height(), fall.gezeigt.height(), 0.5);
        EXPECT_TRUE(seite.element("logoRahmen")->isVisible());
        // The frame is 16 wider than the picture in total, for example 236 around a logo of 220.
        EXPECT_NEAR(seite.element("logoRahmen")->width(), fall.gezeigt.width() + 16, 0.5);
    }
}

TEST(PraxisSeiteAnsicht, DerInhaltBleibtLinksUndHoechstens760BreitKopfUndFussBleibenStehen) {
    for (const int breite : {1600, 700}) {
        SCOPED_TRACE(breite);
        OffeneSeite seite({breite, 560});
        ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
        seite.ruhen();
        auto* inhalt = seite.element("inhalt");
        auto* kopf = seite.element("kopf");
        auto* fuss = seite.element("fuss");
        auto* speichern = seite.element("speichern");
        const auto links = inhalt->mapToScene(QPointF(0, 0));
        EXPECT_LE(inhalt->width(), 760);
        // 40 is the margin of both sides together. At 1600 the limit of 760 applies, at 700 the
        // content gets 660.
        EXPECT_EQ(inhalt->width(), std::min(760.0, breite - 40.0 - 0));
        EXPECT_NEAR(links.x(), 20, 0.5);
        // Positions are taken as scene coordinates before scrolling and compared afterwards, since
        // an item's own x and y do not change when a parent moves.
        const auto kopfVorher = kopf->mapToScene(QPointF(0, 0));
        const auto fussVorher = fuss->mapToScene(QPointF(0, 0));
        EXPECT_TRUE(ganzSichtbar(speichern));
        // Makes sure there is something to scroll; in a window tall enough for everything the
        // checks below would prove nothing.
        EXPECT_FALSE(ganzSichtbar(seite.element("uebernehmen"))) << "the last card lies below the fold";

        auto* flaeche = seite.element("rollbereich")->property("contentItem").value<QQuickItem*>();
        flaeche->setProperty("contentY", flaeche->property("contentHeight").toReal() - flaeche->height());
        seite.ruhen();
        EXPECT_LT(inhalt->mapToScene(QPointF(0, 0)).y(), links.y() - 100) << "the content scrolled";
        EXPECT_EQ(kopf->mapToScene(QPointF(0, 0)), kopfVorher);
        EXPECT_EQ(fuss->mapToScene(QPointF(0, 0)), fussVorher);
        EXPECT_TRUE(ganzSichtbar(speichern));
        EXPECT_TRUE(ganzSichtbar(seite.element("uebernehmen")));
    }
}

TEST(PraxisSeiteAnsicht, EinLangerFehlerBrichtUmUndDerKnopfBleibtDaneben) {
    // A folder without its full path: the save refuses it with the long example. (A page whose
    // database cannot be reached no longer saves at all.)
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    OffeneSeite seite({1100, 700}, std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben()));
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    seite.laden();
    seite.vm.setPdfOrdner(QStringLiteral("Rezepte"));
    seite.vm.speichernCommand()->execute();
    // The command only starts the save; the refusal arrives later through the event loop.
    ASSERT_TRUE(warten([&] { return seite.vm.Fehler().has_value(); }, 5000));
    seite.ruhen();
    auto* fehler = seite.element("fehler");
    EXPECT_LE(fehler->width(), 460);
    // More than one line within 460 pixels shows that the text wraps, and the next check that no
    // part of it is cut off.
    EXPECT_GT(fehler->property("lineCount").toInt(), 1) << seite.vm.fehler().toStdString();
    EXPECT_TRUE(textGanzSichtbar(fehler));
    EXPECT_TRUE(ganzSichtbar(seite.element("speichern")));
    // Right edge of the message against left edge of the button, both in scene coordinates because
    // the two may have different parents.
    EXPECT_LT(fehler->mapToScene(QPointF(fehler->width(), 0)).x(),
              seite.element("speichern")->mapToScene(QPointF(0, 0)).x());
}

// One picture variant. The name ends up in the file name and also selects the branch in
// ZeigtDieSeiteHellUndDunkel, so renaming one here means changing the comparisons there.
struct Zustand {
    const char* name;
    bool dunkel;
    bool klein; // the page area of the administration window on a 1366 × 768 screen
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Zustand.
// Failure messages then show the variant instead of raw bytes.
void PrintTo(const Zustand& z, std::ostream* aus) {
    *aus << z.name << (z.dunkel ? "-dunkel" : "-hell") << (z.klein ? "-1366x768" : "");
}

class PraxisSeiteBilder : public ::testing::TestWithParam<Zustand> {
protected:
    // The theme is one shared instance, so it is set back here, which gtest does even after a
    // failed ASSERT. A dark variant would otherwise colour the tests that follow.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }

    static QSize groesse() { return GetParam().klein ? QSize(1044, 728) : QSize(1100, 900); }

    // Takes two pictures, one as the page stands and one scrolled to the end. The page is left
    // scrolled down.
    static void aufnehmen(OffeneSeite& seite) {
        seite.ruhen();
        EXPECT_TRUE(ganzSichtbar(seite.element("speichern")));
        speichern(seite, "");
        // And scrolled to the end, where the lower cards are.
        auto* flaeche = seite.element("rollbereich")->property("contentItem").value<QQuickItem*>();
        flaeche->setProperty("contentY", flaeche->property("contentHeight").toReal() - flaeche->height());
        seite.ruhen();
        EXPECT_TRUE(ganzSichtbar(seite.element("uebernehmen")));
        speichern(seite, "-unten");
    }

    // An ASSERT in here leaves only this function, not the calling test, which goes on with the
    // failure recorded.
    static void speichern(OffeneSeite& seite, const char* zusatz) {
        const auto& z = GetParam();
        const QImage bild = seite.fenster.bild();
        ASSERT_FALSE(bild.isNull());
        // For example "praxis-mit-logo-unten-dunkel-1366x768.png". Each part that varies has to be
        // in the name, or one variant would overwrite the picture of another.
        const auto datei =
            QString::fromStdString(std::string("praxis-") + z.name + zusatz +
                                   (z.dunkel ? "-dunkel" : "-hell") + (z.klein ? "-1366x768" : "") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

TEST_P(PraxisSeiteBilder, ZeigtDieSeiteHellUndDunkel) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    const std::string name = GetParam().name;
    // Handled before the Mongo check, so this variant does not depend on a test server.
    if (name == "ohne-datenbank") {
        OffeneSeite seite(groesse());
        ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
        seite.laden();
        EXPECT_TRUE(seite.element("warnung")->isVisible());
        EXPECT_FALSE(seite.element("logoRahmen")->isVisible());
        EXPECT_FALSE(seite.element("logoEntfernen")->isVisible());
        EXPECT_TRUE(seite.element("logoWaehlen")->isVisible());
        aufnehmen(seite);
        return;
    }
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    // The test writes through the same database object that the page later reads from. Everything
    // has to be stored before laden(), which fetches the settings once.
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Kern::Modell::Behandler berger;
    berger.Name = "Dr. Anna Berger";
    berger.Standard = true;
    db->Behandler().Speichern(berger, {});
    Kern::Modell::PraxisEinstellungen e;
    e.Praxis->Name = "Praxis für Chinesische Medizin Dr. Berger";
    e.Praxis->Namenszusatz = "Chinesische Medizin · Akupunktur";
    e.Praxis->Strasse = "Lindenstraße 12";
    e.Praxis->Plz = "79098";
    e.Praxis->Ort = "Freiburg";
    e.Praxis->Telefon = "0761 123456";
    e.Praxis->Email = "praxis@dr-berger.de";
    e.Praxis->Web = "www.dr-berger.de";
    const auto logo = Logo();
    e.Praxis->Logo = std::vector<std::uint8_t>(logo.begin(), logo.end());
    e.PdfOrdner = "/mnt/praxisserver/Rezepte";
    e.GdtPdfVerweis = true;
    e.GdtBefundzeilen = true;
    db->Einstellungen().Speichern(e, {});

    OffeneSeite seite(groesse(), db);
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    seite.laden();
    seite.ruhen();
    EXPECT_FALSE(seite.element("warnung")->isVisible());
    auto* bild = seite.element("logo");
    ASSERT_NE(bild, nullptr);
    EXPECT_TRUE(bild->isVisible());
    // A logo four times as wide as high fills the 220 pixels of width and stays under 64 high.
    EXPECT_NEAR(bild->width(), 220, 0.5);
    EXPECT_NEAR(bild->height(), 55, 0.5);
    EXPECT_TRUE(seite.element("logoEntfernen")->isVisible());
    // This variant starts from the same stored logo and removes it by a click, so it checks that
    // frame and button disappear again, not just that they are missing on a page that never had a
    // logo.
    if (name == "ohne-logo") {
        klicken(&seite.fenster.fenster(), seite.element("logoEntfernen"));
        seite.ruhen();
        EXPECT_FALSE(seite.vm.hatLogo());
        EXPECT_FALSE(seite.element("logoRahmen")->isVisible());
        EXPECT_FALSE(seite.element("logoEntfernen")->isVisible());
    }
    aufnehmen(seite);
}

// Adds nothing to the fixture, but gives the keyboard test a suite of its own. As a TEST_P of
// PraxisSeiteBilder it would run for all twelve picture variants instead of its four.
class PraxisSeiteTab : public PraxisSeiteBilder {};

TEST_P(PraxisSeiteTab, TabFuehrtBisZumLetztenFeldUndDieSeiteFolgt) {
    ORDAVIN_BRAUCHT_MONGO();
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    Ordavin::Test::TestDatenbank test;
    OffeneSeite seite(groesse(), std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben()));
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    seite.laden();
    ASSERT_TRUE(seite.vm.geladen());
    auto* fenster = &seite.fenster.fenster();
    fenster->requestActivate();
    warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
    seite.ruhen();
    QStringList verdeckt;
    // Walks through the page with Tab and returns the names of the fields reached; those collected
    // in verdeckt must be none, so the page has to scroll along with the focus.
    const auto erreicht = tabDurch(fenster, seite.element("rollbereich"), &verdeckt);
    EXPECT_TRUE(verdeckt.isEmpty()) << verdeckt.join(QStringLiteral(", ")).toStdString();
    // A sample from top to bottom. Only presence is checked here, the order only for the last
    // field.
    for (const char* feld :
         {"praxisname", "web", "logoWaehlen", "behandlerWahl", "befundzeilen", "pdfOrdner", "uebernehmen"})
        EXPECT_TRUE(erreicht.contains(QString::fromLatin1(feld)))
            << feld << " in " << erreicht.join(QStringLiteral(", ")).toStdString();
    // Fatal on purpose: last() on an empty list is undefined.
    ASSERT_FALSE(erreicht.isEmpty());
    EXPECT_EQ(erreicht.last(), QStringLiteral("uebernehmen"));
    // The last field once more, for the picture.
    seite.element("uebernehmen")->forceActiveFocus(Qt::TabFocusReason);
    seite.ruhen();
    EXPECT_TRUE(ganzSichtbar(seite.element("uebernehmen")));
    speichern(seite, "-letztes-feld");
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, PraxisSeiteTab,
                         ::testing::Values(Zustand{"tastatur", false, false},
                                           Zustand{"tastatur", true, false}, Zustand{"tastatur", false, true},
                                           Zustand{"tastatur", true, true}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in a test name
                             // and needs each to be unique, so all three values that vary go in.
                             return Bildtestname(info.param.name, info.param.dunkel, info.param.klein);
                         });

// Two sizes times three names times two themes give twelve variants. The names are string
// literals, so the pointers in Zustand stay valid after this returns.
std::vector<Zustand> Zustaende() {
    std::vector<Zustand> alle;
    for (const bool klein : {false, true})
        for (const char* name : {"mit-logo", "ohne-logo", "ohne-datenbank"})
            for (const bool dunkel : {false, true})
                alle.push_back({name, dunkel, klein});
    return alle;
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, PraxisSeiteBilder, ::testing::ValuesIn(Zustaende()),
                         [](const auto& info) {
                             return Bildtestname(info.param.name, info.param.dunkel, info.param.klein);
                         });

} // namespace
