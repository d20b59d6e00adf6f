// A bare Qt Quick Controls window in the program's style, compiled as the program's views are: the
// baseline of bench/StartBench.cpp. Like the program with "ORDAVIN_STARTMESSUNG", its first drawn frame
// writes the milliseconds since the process started to the file the variable names and ends it with 0.
// With "--probe" it first makes the OpenGL probe context with which the program looks for a software
// rasteriser where a graphics device is there, so that the probe's cost shows.
#include "Ordavin/Grafikwahl.h"
#include "Ordavin/Prozessalter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <Velmora.Core/AtomicFile.h>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    QGuiApplication anwendung(argc, argv);
    if (QCoreApplication::arguments().contains(QStringLiteral("--probe")) &&
        !Ordavin::Grafikwahl::Renderername()) {
        std::cerr << "keine OpenGL-Probe" << std::endl;
        return 1;
    }
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent komponente(&engine, QUrl(QStringLiteral("qrc:/Leerfenster/Leerfenster.qml")));
    std::unique_ptr<QObject> wurzel(komponente.create());
    auto* fenster = qobject_cast<QQuickWindow*>(wurzel.get());
    if (!fenster) {
        std::cerr << komponente.errorString().toStdString() << std::endl;
        return 1;
    }
    const QByteArray datei = qgetenv("ORDAVIN_STARTMESSUNG");
    if (!datei.isEmpty())
        QObject::connect(
            fenster, &QQuickWindow::frameSwapped, fenster,
            [pfad = datei.toStdString()] {
                Velmora::Core::WriteFileAtomically(
                    pfad, std::to_string(std::llround(Ordavin::MillisekundenSeitProzessstart())));
                QCoreApplication::exit(0);
            },
            Qt::SingleShotConnection);
    fenster->show();
    return QGuiApplication::exec();
}
