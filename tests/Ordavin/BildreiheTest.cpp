#include "TemporaererOrdner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

/// A virtual X display of its own for one test; gone with the object.
class VirtuellerBildschirm {
public:
    VirtuellerBildschirm() {
        const auto xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // Xvfb picks a free display and writes its number to the given descriptor.
        prozess_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        if (!prozess_.waitForStarted(5000))
            return;
        QByteArray zahl;
        while (!zahl.contains('\n') && prozess_.waitForReadyRead(10000))
            zahl += prozess_.readAllStandardOutput();
        if (zahl.trimmed().isEmpty())
            return;
        anzeige_ = QStringLiteral(":") + QString::fromLatin1(zahl.trimmed());
    }
    ~VirtuellerBildschirm() {
        if (prozess_.state() == QProcess::NotRunning)
            return;
        prozess_.terminate();
        if (!prozess_.waitForFinished(5000)) {
            prozess_.kill();
            prozess_.waitForFinished(5000);
        }
    }
    /// ":N", empty when no display could be started.
    QString Anzeige() const { return anzeige_; }

private:
    QProcess prozess_;
    QString anzeige_;
};

TEST(Bildreihe, DasProgrammZeigtJedeSeiteDerVerwaltungHellUndDunkel) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb fehlt (Debian-Paket xvfb): keine Bilder unter X";
    VirtuellerBildschirm bildschirm;
    ASSERT_FALSE(bildschirm.Anzeige().isEmpty()) << "Xvfb ließ sich nicht starten";

    Ordavin::Kern::Test::TemporaererOrdner arbeitsplatz;
    QDir ausgabe(QStringLiteral(ORDAVIN_TESTAUSGABE "/bildreihe"));
    ausgabe.removeRecursively();

    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("DISPLAY"), bildschirm.Anzeige());
    umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"), QString::fromStdString(arbeitsplatz.Pfad().string()));
    umgebung.insert(QStringLiteral("ORDAVIN_BILDREIHE"), ausgabe.path());
    umgebung.remove(QStringLiteral("ORDAVIN_STARTMESSUNG"));
    QProcess programm;
    programm.setProcessEnvironment(umgebung);
    programm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The real program, started as a person starts it: without arguments.
    programm.start(QStringLiteral(ORDAVIN_PROGRAMM), {});
    ASSERT_TRUE(programm.waitForStarted(10000));
    if (!programm.waitForFinished(90000)) {
        programm.kill();
        programm.waitForFinished(5000);
        FAIL() << "das Programm endete nicht";
    }
    EXPECT_EQ(programm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programm.exitCode(), 0);

    const QStringList seiten{"1-Rezepte", "2-Versand", "3-Stammdaten", "4-Praxis", "5-Einstellungen", "6-Info"};
    for (const auto& seite : seiten) {
        QImage hell(ausgabe.filePath(seite + "-hell.png"));
        QImage dunkel(ausgabe.filePath(seite + "-dunkel.png"));
        SCOPED_TRACE(seite.toStdString());
        ASSERT_FALSE(hell.isNull());
        ASSERT_FALSE(dunkel.isNull());
        EXPECT_EQ(hell.size(), QSize(1280, 800));
        // The content area's background follows the variant.
        const QPoint inhalt(1200, 780);
        EXPECT_GT(qGray(hell.pixel(inhalt)), 128);
        EXPECT_LT(qGray(dunkel.pixel(inhalt)), 128);
    }
}

} // namespace
