#include <QGuiApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

// Drawing needs the font database of a Gui application; the tests run it without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int ergebnis = RUN_ALL_TESTS();
    // A test may end while work it started still runs in the pool (a document drawn for its font check);
    // that work needs the font database, which goes with the application object.
    QThreadPool::globalInstance()->waitForDone();
    return ergebnis;
}
