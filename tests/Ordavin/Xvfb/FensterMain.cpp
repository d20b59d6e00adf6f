#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrdavinPlugin)

// Window tests on a real X display (ctest starts them under xvfb-run): focus, keyboard, modality, and
// the pictures a person looks at. Drawn by the software renderer, as the offscreen tests are and as the
// program draws where OpenGL is Mesa's software rasteriser (as on Xvfb); QT_QUICK_BACKEND=rhi draws the
// same pictures with Qt Quick's default scene graph, to compare the two.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The pickers under test are the program's own: the desktop's file-chooser portal stays out of reach.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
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
