#include "../Editorfenster.h"
#include "../Fensterhilfen.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;

/// Presses the keys of `tasten` on the window one after the other, with no pause: '\n' is Enter, '\t'
/// Tab, every other character its key.
void druecken(QQuickWindow& fenster, const char* tasten) {
    for (; *tasten; ++tasten) {
        if (*tasten == '\n')
            QTest::keyClick(&fenster, Qt::Key_Return);
        else if (*tasten == '\t')
            QTest::keyClick(&fenster, Qt::Key_Tab);
        else
            QTest::keyClick(&fenster, *tasten);
    }
}

bool inDenZeilen(Editorfenster& f, QQuickItem* element) {
    for (auto* oben = element; oben; oben = oben->parentItem())
        if (oben == f.element("positionen"))
            return true;
    return false;
}

/// The editor with the keyboard in its window and one line, Gan Cao with 5 g, typed by keyboard; the
/// keyboard is back in the search box.
struct MitEinerZeile {
    Editor editor{false};
    Editorfenster f{editor};

    MitEinerZeile() {
        EXPECT_TRUE(warten([&] { return QGuiApplication::focusWindow() == &f.fenster(); }, 5000));
        f.warteAufBibliothek();
        f.suchen("gancao");
        f.waehlen(Rezeptregal::Gancao);
        f.taste(Qt::Key_Return);
        EXPECT_TRUE(warten([&] { return f.fokus() && f.fokus() == mengenfeld(&f.fenster(), 0); }, 5000));
        f.tippen("5");
        f.taste(Qt::Key_Return);
        EXPECT_EQ(f.fokus(), f.element("Suchfeld"));
        EXPECT_EQ(f.vm()->Positionen().at(0)->mengeText(), QStringLiteral("5"));
    }
};

// Keys typed faster than the search answers never land in a line the user did not go to: Tab from the
// search box stays there while a search is typed, and goes past the lines when there is none.
TEST(Tastaturweg, SchnellGetippteTastenLandenInKeinerFremdenZeile) {
    struct Fall {
        const char* wie;
        const char* tasten;
        bool spaet;             // the library answers only after the last key
        bool genau;             // whether the outcome is fixed, also when the library answers between keys
        int zeilen;             // lines afterwards
        const char* suchtext;   // the search text afterwards
        bool neueZeileHatFokus; // the taken hit's amount has the keyboard afterwards
    };
    const Fall faelle[] = {
        {"without a pause", "ganj\n6\t3", false, false, 0, nullptr, false},
        {"the search answering late", "ganj\n6\t3", true, true, 1, "ganj63", false},
        {"Enter waiting for the hits, then Tab", "ganj\n\t", true, true, 2, "", true},
        {"Tab with no search", "\t3", false, true, 1, "", false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.wie);
        MitEinerZeile z;
        auto& f = z.f;
        auto* vm = f.vm();
        // A hit taken rebuilds the line objects: line 1 is read anew each time.
        auto ersteMenge = [&] { return vm->Positionen().at(0)->mengeText(); };
        auto* suchfeld = f.element("Suchfeld");
        f.editor.bibliothek->sucheHalten = fall.spaet;

        druecken(f.fenster(), fall.tasten);
        if (fall.spaet) {
            EXPECT_EQ(vm->Positionen().anzahl(), 1) << "nothing taken before the library answered";
            f.editor.bibliothek->Loslassen();
        }
        // The searches the keys started have answered, and a hit asked for is taken.
        warten([] { return false; }, 4 * ViewModels::RezeptViewModel::Suchpause);
        ASSERT_TRUE(warten([&] { return vm->suchtext().trimmed().isEmpty() || vm->sucheOffen(); }, 10000));

        EXPECT_EQ(vm->Positionen().at(0)->Position().DokumentId, Rezeptregal::Gancao);
        EXPECT_EQ(ersteMenge(), QStringLiteral("5"));
        EXPECT_NE(f.fokus(), mengenfeld(&f.fenster(), 0));
        if (!fall.genau)
            continue;
        EXPECT_EQ(vm->Positionen().anzahl(), fall.zeilen);
        EXPECT_EQ(vm->suchtext(), QString::fromUtf8(fall.suchtext));
        if (fall.neueZeileHatFokus) {
            // The line the user asked for with Enter: the keys after it are its amount.
            ASSERT_TRUE(warten([&] { return f.fokus() && f.fokus() == mengenfeld(&f.fenster(), 1); }, 5000));
            EXPECT_EQ(vm->Positionen().at(1)->Position().DokumentId, Rezeptregal::Ganjiang);
            f.tippen("3");
            EXPECT_EQ(vm->Positionen().at(1)->mengeText(), QStringLiteral("3"));
            EXPECT_EQ(ersteMenge(), QStringLiteral("5"));
        } else if (fall.suchtext[0] != '\0') {
            EXPECT_EQ(f.fokus(), suchfeld);
        } else {
            // No search: on past the lines, to the number of daily doses.
            ASSERT_NE(f.fokus(), nullptr);
            EXPECT_FALSE(inDenZeilen(f, f.fokus()));
            EXPECT_NE(f.fokus(), suchfeld);
        }
    }
}

// The lines are walked with Tab and Shift+Tab from amount to amount; past the last or the first line the
// search box is next, and Enter in an amount goes back to it.
TEST(Tastaturweg, TabGehtVonMengeZuMenge) {
    MitEinerZeile z;
    auto& f = z.f;
    auto* vm = f.vm();
    auto* suchfeld = f.element("Suchfeld");
    auto fokusIn = [&](QQuickItem* ziel) { return warten([&] { return ziel && f.fokus() == ziel; }, 5000); };
    // Two more herbs; Tab in the amount of the last line goes back to the search box.
    f.suchen("lingzhi");
    f.waehlen(Rezeptregal::Ganoderma);
    f.taste(Qt::Key_Return);
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 1)));
    f.tippen("3");
    f.taste(Qt::Key_Tab);
    ASSERT_TRUE(fokusIn(suchfeld));
    f.tippen("gan");
    ASSERT_TRUE(warten([&] { return vm->sucheOffen(); }, 10000));
    f.waehlen(Rezeptregal::Ganjiang);
    f.taste(Qt::Key_Return);
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 2)));
    f.tippen("2");

    // Back to the second line, its amount ready to be typed over.
    f.taste(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 1)));
    EXPECT_EQ(f.fokus()->property("selectedText").toString(), QStringLiteral("3"));
    f.tippen("4");
    f.taste(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 0)));
    EXPECT_EQ(f.fokus()->property("selectedText").toString(), QStringLiteral("5"));
    f.taste(Qt::Key_Tab);
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 1)));
    f.taste(Qt::Key_Tab);
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 2)));
    f.taste(Qt::Key_Tab);
    ASSERT_TRUE(fokusIn(suchfeld));

    // Shift+Tab in the first line's amount goes to the search box too; Enter in an amount as well.
    klicken(&f.fenster(), mengenfeld(&f.fenster(), 0));
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 0)));
    f.taste(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(fokusIn(suchfeld));
    klicken(&f.fenster(), mengenfeld(&f.fenster(), 1));
    ASSERT_TRUE(fokusIn(mengenfeld(&f.fenster(), 1)));
    f.taste(Qt::Key_Return);
    ASSERT_TRUE(fokusIn(suchfeld));

    std::vector<QString> mengen;
    for (int i = 0; i < vm->Positionen().anzahl(); ++i)
        mengen.push_back(vm->Positionen().at(i)->mengeText());
    EXPECT_EQ(mengen, (std::vector<QString>{"5", "4", "2"}));
}

} // namespace
