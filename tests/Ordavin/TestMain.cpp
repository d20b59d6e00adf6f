#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrdavinPlugin)

// The UI tests run headless: offscreen windows drawn by the software renderer, with the program's style,
// on a screen of a desktop's size (the platform's own is 800 × 600, where every window would shrink).
int main(int argc, char** argv) {
    const auto plattform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    if (plattform == QStringLiteral("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORDAVIN_TESTDATEN "/bildschirm-offscreen.json");
    // The pickers under test are the program's own: the desktop's file-chooser portal stays out of reach.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    ::testing::InitGoogleTest(&argc, argv);
    const int ergebnis = RUN_ALL_TESTS();
    // A test may end while work it started still runs in the pool (a document drawn for its font check);
    // that work needs the font database, which goes with the application object.
    QThreadPool::globalInstance()->waitForDone();
    return ergebnis;
}
