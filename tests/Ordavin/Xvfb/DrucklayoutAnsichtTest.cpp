#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Warten.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/DrucklayoutViewModel.h"
#include "Ordavin/ViewModels/Objektliste.h"
#include "Ordavin/ViewModels/StrukturEintrag.h"

#include <QDir>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using ViewModels::DrucklayoutViewModel;

/// The layout designer opened through the program's dialog service, as the master-data page will open
/// it, on a new layout and without a practice database.
struct OffenerDesigner {
    Probefenster besitzer{"import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }"};
    Dialoge::Dialoge dialoge{&besitzer.fenster()};
    DrucklayoutViewModel vm{nullptr, dialoge, std::nullopt};
    QFuture<bool> ergebnis;
    QPointer<QQuickWindow> fenster;

    explicit OffenerDesigner(DrucklayoutViewModel::Darstellung darstellung = {}) {
        if (darstellung)
            vm.DarstellungSetzen(std::move(darstellung));
        ergebnis = dialoge.Fenster(&vm);
        warten([&] { return (fenster = offenesFenster(QStringLiteral("Druckvorlage anlegen"))) != nullptr; });
        if (fenster) {
            fenster->requestActivate();
            warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
        }
    }
    ~OffenerDesigner() {
        if (fenster && fenster->isVisible() && vm.darfSchliessen()) {
            vm.abbrechenCommand()->execute();
            warten([&] { return ergebnis.isFinished(); }, 3000);
        }
        warten([&] { return !fenster; }, 3000);
    }
    QQuickItem* element(const char* name) const { return Tests::element(fenster, QString::fromLatin1(name)); }
    bool sichtbar(const char* name) const {
        auto* e = element(name);
        return e && e->isVisible();
    }
    bool vorschauFertig() {
        return warten([&] { return !vm.laedtVorschau(); }, 15000);
    }
    void aufnehmen(const std::string& name) {
        warten([] { return false; }, 150);
        for (const char* knopf : {"Abbrechen", "Speichern", "BereichHintergrund"})
            EXPECT_TRUE(ganzSichtbar(element(knopf))) << knopf;
        const QImage bild = fenster->grabWindow();
        ASSERT_FALSE(bild.isNull());
        const auto datei = QString::fromStdString(
            "drucklayout-" + name + (Themes::Farben::instanz().dunkel() ? "-dunkel" : "-hell") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

class DrucklayoutAnsicht : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Themes::Farben::instanz().setDunkel(GetParam()); }
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

TEST_P(DrucklayoutAnsicht, BereicheWechselnDieSeitenleisteUndDieStrukturWaechstMitDenKnoepfen) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    EXPECT_EQ(offen.fenster->width(), 1380);
    EXPECT_EQ(offen.fenster->height(), 900);
    ASSERT_TRUE(offen.vorschauFertig());

    // The designer opens on the header, which the proposal fills.
    ASSERT_TRUE(offen.vm.istKopf());
    EXPECT_TRUE(offen.sichtbar("Strukturliste"));
    EXPECT_FALSE(offen.sichtbar("Strukturleer"));
    EXPECT_GT(offen.vm.strukturListe()->anzahl(), 0);
    EXPECT_FALSE(offen.sichtbar("NameFeld"));
    offen.aufnehmen("kopf");

    // The page settings and the page note; no structure editor.
    klicken(offen.fenster, offen.element("BereichSeite"));
    ASSERT_TRUE(offen.vm.istSeite());
    EXPECT_TRUE(offen.sichtbar("NameFeld"));
    EXPECT_TRUE(offen.sichtbar("Seitennotiz"));
    EXPECT_FALSE(offen.sichtbar("Strukturliste"));
    EXPECT_FALSE(offen.sichtbar("NeueZeile"));
    auto* blatt = offen.element("blatt");
    ASSERT_NE(blatt, nullptr);
    EXPECT_NEAR(blatt->width(), 440, 1);
    offen.aufnehmen("seite");

    // Landscape widens the sheets at once, before the new pictures arrive.
    klicken(offen.fenster, offen.element("Querformat"));
    EXPECT_TRUE(offen.vm.querformat());
    EXPECT_NEAR(offen.element("blatt")->width(), 620, 1);
    // The old portrait pictures stand at the new width until the landscape ones arrive.
    ASSERT_TRUE(warten(
        [&] {
            return !offen.vm.seiten().empty() && offen.vm.seiten()[0].width() > offen.vm.seiten()[0].height();
        },
        15000));
    ASSERT_TRUE(offen.vorschauFertig());
    EXPECT_NEAR(offen.element("blatt")->width(), 620, 1);

    // The background starts empty: the empty note shows through the list, and without a row there is
    // nowhere for a column, nor anything to move or delete.
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    ASSERT_TRUE(offen.vm.istHintergrund());
    EXPECT_FALSE(offen.vm.istSeite());
    EXPECT_FALSE(offen.sichtbar("NameFeld"));
    EXPECT_TRUE(offen.sichtbar("Strukturliste"));
    EXPECT_TRUE(offen.sichtbar("Strukturleer"));
    EXPECT_TRUE(offen.sichtbar("KeineAuswahl"));
    EXPECT_FALSE(offen.sichtbar("Seitennotiz"));
    EXPECT_FALSE(offen.element("NeueSpalte")->isEnabled());
    for (const char* knopf : {"NachOben", "NachUnten", "Loeschen"})
        EXPECT_FALSE(offen.element(knopf)->isEnabled()) << knopf;
    for (const char* knopf : {"NeueZeile", "NeuerText", "NeuesBild", "NeueLinie"})
        EXPECT_TRUE(offen.element(knopf)->isEnabled()) << knopf;
    offen.aufnehmen("hintergrund-leer");

    const auto* struktur = offen.vm.strukturListe();
    klicken(offen.fenster, offen.element("NeuerText"));
    ASSERT_TRUE(warten([&] { return struktur->anzahl() == 3; }, 2000));
    EXPECT_FALSE(offen.sichtbar("Strukturleer"));
    EXPECT_TRUE(offen.vm.istText());
    EXPECT_TRUE(offen.sichtbar("Auswahleditoren"));
    EXPECT_FALSE(offen.sichtbar("KeineAuswahl"));
    EXPECT_TRUE(offen.element("Loeschen")->isEnabled());
    EXPECT_TRUE(offen.element("NeueSpalte")->isEnabled());
    for (const char* knopf : {"NeueSpalte", "NeuesBild", "NeueLinie", "NeueZeile"}) {
        const int vorher = struktur->anzahl();
        klicken(offen.fenster, offen.element(knopf));
        EXPECT_TRUE(warten([&] { return struktur->anzahl() > vorher; }, 2000)) << knopf;
    }
    ASSERT_TRUE(offen.vorschauFertig());
    offen.aufnehmen("hintergrund-auswahl");

    // A line of the list chooses its entry.
    auto* zeile = offen.element("zeile Zeile 1");
    ASSERT_NE(zeile, nullptr);
    klicken(offen.fenster, zeile);
    ASSERT_TRUE(warten([&] { return offen.vm.istZeile(); }, 2000));

    QTest::keyClick(offen.fenster, Qt::Key_Return);
    warten([] { return false; }, 200);
    EXPECT_FALSE(offen.ergebnis.isFinished());
    QTest::keyClick(offen.fenster, Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
    EXPECT_FALSE(offen.ergebnis.result());
}

TEST_P(DrucklayoutAnsicht, ZeigtVorschaufehlerHinweisUndFehlerZugleich) {
    OffenerDesigner offen([](const auto&, const auto&, const auto&) -> std::vector<QByteArray> {
        throw std::runtime_error("Probefehler");
    });
    ASSERT_TRUE(offen.fenster);
    ASSERT_TRUE(warten([&] { return offen.vm.hatVorschaufehler(); }, 15000));
    EXPECT_TRUE(offen.sichtbar("Vorschaufehler"));
    EXPECT_FALSE(offen.sichtbar("wirdErstellt"));
    EXPECT_FALSE(offen.sichtbar("Hinweiszeile"));
    EXPECT_FALSE(offen.sichtbar("Fehlerzeile"));

    // Deleting the only column of the header's row is refused with a note.
    auto* spalte = offen.element("zeile Spalte 1");
    ASSERT_NE(spalte, nullptr);
    klicken(offen.fenster, spalte);
    ASSERT_TRUE(warten([&] { return offen.vm.istSpalte(); }, 2000));
    klicken(offen.fenster, offen.element("Loeschen"));
    ASSERT_TRUE(warten([&] { return offen.vm.hatHinweis(); }, 2000));
    offen.vm.setFehler(
        QStringLiteral("Ein Probefehler, lang genug, um in der Fußzeile umzubrechen, wenn die Spalte "
                       "schmaler wird als dieser Satz; er bleibt dennoch ganz lesbar."));
    EXPECT_TRUE(offen.sichtbar("Hinweiszeile"));
    EXPECT_TRUE(offen.sichtbar("Fehlerzeile"));
    // The note stands above the error once the footer is laid out again.
    EXPECT_TRUE(
        warten([&] { return offen.element("Hinweiszeile")->y() < offen.element("Fehlerzeile")->y(); }, 2000));
    offen.aufnehmen("fehler");
}

/// Types ASCII text key by key, as a person would.
void tippen(QQuickWindow* fenster, const char* text) {
    for (; *text; ++text)
        QTest::keyClick(fenster, *text);
}

/// The entry of the structure list for which `passt` holds once it is chosen, left chosen; null if none.
ViewModels::StrukturEintrag* waehleErstes(DrucklayoutViewModel& vm,
                                          bool (DrucklayoutViewModel::*passt)() const) {
    const auto* struktur = vm.strukturListe();
    for (int i = 0; i < struktur->anzahl(); ++i) {
        auto* eintrag = qobject_cast<ViewModels::StrukturEintrag*>(struktur->objekt(i));
        vm.setAuswahl(eintrag);
        if ((vm.*passt)())
            return eintrag;
    }
    return nullptr;
}

/// Puts the caret into a text box of the panel and replaces its text by typing.
void ersetzen(OffenerDesigner& offen, const char* feld, const char* text) {
    auto* element = offen.element(feld);
    ASSERT_NE(element, nullptr) << feld;
    auto* eingabe = element->property("eingabe").value<QQuickItem*>();
    klicken(offen.fenster, eingabe ? eingabe : element);
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    tippen(offen.fenster, text);
}

TEST_P(DrucklayoutAnsicht, AuswahlZeigtNurDieAbschnitteIhrerArtUndSchreibtDieEingabenZurueck) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    ASSERT_TRUE(offen.vm.istHintergrund());
    for (const char* knopf : {"NeuerText", "NeuesBild", "NeueLinie"}) {
        const int vorher = offen.vm.strukturListe()->anzahl();
        klicken(offen.fenster, offen.element(knopf));
        ASSERT_TRUE(warten([&] { return offen.vm.strukturListe()->anzahl() > vorher; }, 2000)) << knopf;
    }

    const std::vector<const char*> abschnitte{"Zeilenabschnitt", "Spaltenabschnitt", "Textabschnitt",
                                              "Bildabschnitt",   "Linienabschnitt",  "Blockabschnitt"};
    const auto nurSichtbar = [&](std::initializer_list<const char*> erwartet) {
        for (const char* name : abschnitte)
            EXPECT_EQ(offen.sichtbar(name), std::find_if(erwartet.begin(), erwartet.end(),
                                                         [&](const char* e) {
                                                             return std::string_view(e) == name;
                                                         }) != erwartet.end())
                << name;
    };

    // A row: its hint and the button that adds a column.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istZeile), nullptr);
    EXPECT_TRUE(offen.sichtbar("Auswahleditoren"));
    nurSichtbar({"Zeilenabschnitt"});
    int vorher = offen.vm.strukturListe()->anzahl();
    klicken(offen.fenster, offen.element("SpalteHinzufuegen"));
    EXPECT_TRUE(warten([&] { return offen.vm.strukturListe()->anzahl() > vorher; }, 2000));

    // A column: the width only for a fixed one.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istSpalte), nullptr);
    nurSichtbar({"Spaltenabschnitt"});
    offen.vm.setSpaltenartIndex(0);
    EXPECT_FALSE(offen.sichtbar("Spaltenbreite"));
    offen.vm.setSpaltenartIndex(1);
    ASSERT_TRUE(offen.sichtbar("Spaltenbreite"));
    ersetzen(offen, "Spaltenbreite", "42");
    EXPECT_DOUBLE_EQ(offen.vm.spaltenbreiteWert().toDouble(), 42.0);
    offen.aufnehmen("auswahl-spalte");

    // A text: the text section and the whole block section.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istText), nullptr);
    nurSichtbar({"Textabschnitt", "Blockabschnitt"});
    EXPECT_TRUE(offen.sichtbar("Ausrichtung"));
    EXPECT_TRUE(offen.sichtbar("LeerAusblenden"));
    ersetzen(offen, "BlockTextFeld", "Hallo");
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Hallo"));
    klicken(offen.fenster, offen.element("Fett"));
    EXPECT_TRUE(offen.vm.fett());
    klicken(offen.fenster, offen.element("Rechts"));
    EXPECT_TRUE(offen.vm.rechts());
    offen.aufnehmen("auswahl-text");

    // A picture: the logo hint, or the own picture's button; the height in both cases.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istBild), nullptr);
    nurSichtbar({"Bildabschnitt", "Blockabschnitt"});
    EXPECT_TRUE(offen.sichtbar("Ausrichtung"));
    EXPECT_FALSE(offen.sichtbar("LeerAusblenden"));
    klicken(offen.fenster, offen.element("Praxislogo"));
    ASSERT_TRUE(offen.vm.istPraxislogo());
    EXPECT_TRUE(offen.sichtbar("Logohinweis"));
    EXPECT_FALSE(offen.sichtbar("BildWaehlen"));
    klicken(offen.fenster, offen.element("EigenesBild"));
    ASSERT_TRUE(offen.vm.istEigenesBild());
    EXPECT_FALSE(offen.sichtbar("Logohinweis"));
    EXPECT_TRUE(offen.sichtbar("BildWaehlen"));
    EXPECT_FALSE(offen.sichtbar("Bildrahmen"));
    EXPECT_TRUE(offen.sichtbar("Bildhoehe"));
    offen.aufnehmen("auswahl-bild");

    // A line: its strength, and the block section without alignment or the empty-text box.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istLinie), nullptr);
    nurSichtbar({"Linienabschnitt", "Blockabschnitt"});
    EXPECT_FALSE(offen.sichtbar("Ausrichtung"));
    EXPECT_FALSE(offen.sichtbar("LeerAusblenden"));
    EXPECT_TRUE(offen.sichtbar("AbstandOben"));
    EXPECT_TRUE(offen.sichtbar("Seitenregel"));
    EXPECT_TRUE(offen.sichtbar("Bedingung"));
    ersetzen(offen, "Linienstaerke", "2");
    EXPECT_DOUBLE_EQ(offen.vm.linienstaerkeWert().toDouble(), 2.0);
    ersetzen(offen, "AbstandUnten", "3");
    EXPECT_DOUBLE_EQ(offen.vm.abstandUntenWert().toDouble(), 3.0);
    offen.aufnehmen("auswahl-linie");
}

/// The suggestions the font box shows now.
QStringList Vorschlaege(QQuickItem* liste) {
    QStringList namen;
    if (!liste || !liste->isVisible())
        return namen;
    const auto modell = liste->property("model").toList();
    for (const auto& name : modell)
        namen.push_back(name.toString());
    return namen;
}

TEST(DrucklayoutSchriftfeld, SchlaegtVorOhneGrossKleinschreibungUndNimmtJedeSchrift) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    klicken(offen.fenster, offen.element("BereichSeite"));
    ASSERT_TRUE(offen.vm.istSeite());
    auto* feld = offen.element("Schriftart");
    ASSERT_NE(feld, nullptr);
    klicken(offen.fenster, feld);
    ASSERT_TRUE(warten([&] { return feld->hasActiveFocus(); }, 2000));
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    tippen(offen.fenster, "ti");
    auto* liste = offen.element("vorschlagsliste");
    ASSERT_TRUE(
        warten([&] { return Vorschlaege(liste) == QStringList{QStringLiteral("Times New Roman")}; }, 2000))
        << Vorschlaege(liste).join(u',').toStdString();
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(offen.fenster, Qt::Key_Backspace);
    ASSERT_TRUE(warten([&] { return Vorschlaege(liste).size() == 7; }, 2000))
        << Vorschlaege(liste).join(u',').toStdString();
    EXPECT_EQ(Vorschlaege(liste), offen.vm.schriftvorschlaege());
    tippen(offen.fenster, "Noto Sans");
    EXPECT_EQ(offen.vm.schriftart(), QStringLiteral("Noto Sans"));
    EXPECT_TRUE(Vorschlaege(liste).isEmpty());

    // Down and Return take a suggestion as if it were typed.
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    tippen(offen.fenster, "c");
    ASSERT_TRUE(warten([&] { return Vorschlaege(liste) == QStringList{QStringLiteral("Calibri")}; }, 2000));
    QTest::keyClick(offen.fenster, Qt::Key_Down);
    QTest::keyClick(offen.fenster, Qt::Key_Return);
    EXPECT_EQ(offen.vm.schriftart(), QStringLiteral("Calibri"));
    EXPECT_FALSE(liste->isVisible());
    EXPECT_FALSE(offen.ergebnis.isFinished());
}

INSTANTIATE_TEST_SUITE_P(Thema, DrucklayoutAnsicht, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dunkel" : "hell"; });

} // namespace
