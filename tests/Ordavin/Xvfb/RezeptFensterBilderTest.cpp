#include "../Editorfenster.h"
#include "../Fensterhilfen.h"
#include "Ordavin/Themes/Farben.h"

#include <MongoTestServer.h>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;

struct Zustand {
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

/// The editor in the states a person meets, light and dark, at its own size and on a small screen:
/// every picture goes to the test output folder, and the footer's buttons must be whole in each.
class RezeptFensterBilder : public ::testing::TestWithParam<Zustand> {
protected:
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }

    static void einrichten(Editorfenster& f) {
        Themes::Farben::instanz().setDunkel(GetParam().dunkel);
        // The working area of a 1366 × 768 screen less the frame, as the program fits its windows.
        if (GetParam().klein)
            f.fenster().resize(1280, 768 - 40);
        warten([] { return false; }, 100);
    }

    static void aufnehmen(Editorfenster& f, const std::string& name) {
        warten([] { return false; }, 150);
        for (const char* knopf : {"abbrechen", "senden", "drucken", "speichern"})
            EXPECT_TRUE(ganzSichtbar(f.element(knopf))) << name << " " << knopf;
        const auto& z = GetParam();
        const QImage bild = f.probe->bild();
        ASSERT_FALSE(bild.isNull());
        const auto datei = QString::fromStdString("rezept-" + name + (z.dunkel ? "-dunkel" : "-hell") +
                                                  (z.klein ? "-1366x768" : "") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

TEST_P(RezeptFensterBilder, OhneDatenbank) {
    Editor editor(false);
    Editorfenster f(editor);
    einrichten(f);
    f.warteAufBibliothek();
    EXPECT_TRUE(f.sichtbar("datenbankbanner"));
    aufnehmen(f, "datenbankbanner");
}

TEST_P(RezeptFensterBilder, VomLeerenEditorBisZurBibliothek) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    Rezept frueher;
    frueher.Patient = Erika();
    frueher.Datum = 2025y / February / 3d;
    frueher.Uhrzeit = Velmora::Core::TimeOfDay(10, 15, 0);
    frueher.Darreichungsform = Form::Granulat;
    frueher.Positionen = {Zeile("Gān Cǎo", "6"), Zeile("Gān Jiāng", "3")};
    frueher.Einnahmehinweis = "2 x täglich 1 Beutel in 200 ml warmem Wasser";
    editor.db->Rezepte().Speichern(frueher, std::string("Empfang"), {});
    Kern::Modell::Favorit favorit;
    favorit.Bezeichnung = "Erkältung, leicht";
    favorit.Positionen = {Zeile("Gān Cǎo", "6")};
    editor.db->Favoriten().Speichern(favorit, {});
    Editorfenster f(editor);
    einrichten(f);
    f.warteAufBibliothek();
    aufnehmen(f, "leer");

    f.suchen("gan");
    ASSERT_TRUE(warten([&] { return f.vm()->Treffer().anzahl() > 2; }));
    aufnehmen(f, "treffer");

    // Every hit taken: lines with caution marks, a formula's lines, and one amount that is no number.
    const int treffer = f.vm()->Treffer().anzahl();
    for (int i = 0; i < treffer; ++i) {
        // A new search each time: Enter takes only hits of the text as typed, never the ones still shown.
        f.vm()->sucheSchliessen();
        f.suchen("gan");
        for (int schritt = 0; schritt < i; ++schritt)
            f.taste(Qt::Key_Down);
        f.taste(Qt::Key_Return);
        // The new line's amount takes the keyboard; the next search takes it back.
        warten([] { return false; }, 100);
    }
    ASSERT_GT(f.vm()->Positionen().anzahl(), 3);
    f.vm()->Positionen().at(1)->setMengeText(QStringLiteral("abc"));
    f.vm()->setAnzahlTagesdosenWert(7);
    f.vm()->HinweiseSchliessen();
    aufnehmen(f, "zeilen");

    f.vm()->HinweiseZeigen({"Übernommen aus dem Rezept vom 03.02.2025. Bitte prüfen und speichern.",
                            "Die Mengen für Rohdroge kommen aus der Bibliothek."});
    aufnehmen(f, "hinweise");

    klicken(&f.fenster(), f.element("reiterFavoriten"));
    aufnehmen(f, "favoriten");
    klicken(&f.fenster(), f.element("reiterBibliothek"));
    EXPECT_TRUE(warten([&] { return f.sichtbar("artikel"); }));
    aufnehmen(f, "bibliothek");
}

TEST_P(RezeptFensterBilder, EinAltrezept) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    Rezept alt;
    alt.Patient = Erika();
    alt.Herkunft = Kern::Modell::RezeptHerkunft::Altversion;
    alt.Datum = 2025y / March / 5d;
    alt.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    alt.AltText = "Rp.\nGancao 6 g\nGanjiang 3 g\nDazao 5 St.\n\nS. 2 x tägl. 1 Beutel";
    alt.Einnahmehinweis = "Warm trinken";
    editor.db->Rezepte().Speichern(alt, std::string("Empfang"), {});
    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    auftrag.UhrzeitRoh = "1407";
    Editorfenster f(editor, auftrag);
    einrichten(f);
    f.warteAufBibliothek();
    ASSERT_TRUE(f.vm()->istAltrezept());
    aufnehmen(f, "altrezept");
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, RezeptFensterBilder,
                         ::testing::Values(Zustand{false, false}, Zustand{true, false}, Zustand{false, true},
                                           Zustand{true, true}),
                         [](const ::testing::TestParamInfo<Zustand>& info) {
                             return std::string(info.param.dunkel ? "Dunkel" : "Hell") +
                                    (info.param.klein ? "Klein" : "");
                         });

} // namespace
