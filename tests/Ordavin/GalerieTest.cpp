#include "Ordavin/Themes/Farben.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace {

using Ordavin::Themes::Farben;
using Ordavin::Themes::Farbschluessel;

struct Variante {
    bool dunkel;
    const char* datei;
};

class Galerie : public ::testing::TestWithParam<Variante> {
protected:
    void TearDown() override { Farben::instanz().setDunkel(false); }
};

// Draws every icon and styled control into a picture per variant, for a person to look at.
TEST_P(Galerie, ZeichnetAlleSymboleUndSteuerelementeInDieTestausgabe) {
    Farben::instanz().setDunkel(GetParam().dunkel);
    QQmlApplicationEngine engine;
    // The module's components come through its qmldir, as in the program. Without the import path only a
    // listing of the resource folder can find them, and in a clang-16 build that listing misses them.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Ordavin/Themes/Galerie.qml")));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* fenster = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_NE(fenster, nullptr);
    fenster->show();

    const QImage bild = fenster->grabWindow();
    ASSERT_FALSE(bild.isNull());
    EXPECT_EQ(bild.pixelColor(4, 4), Farben::farbe(Farbschluessel::FensterBrush, GetParam().dunkel));
    const QString pfad =
        QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(QString::fromLatin1(GetParam().datei));
    EXPECT_TRUE(bild.save(pfad)) << pfad.toStdString();
}

void PrintTo(const Variante& variante, std::ostream* aus) {
    *aus << variante.datei;
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, Galerie,
                         ::testing::Values(Variante{false, "galerie-hell.png"},
                                           Variante{true, "galerie-dunkel.png"}),
                         [](const auto& info) { return std::string(info.param.dunkel ? "Dunkel" : "Hell"); });

} // namespace
