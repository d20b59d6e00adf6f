#pragma once

#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>

namespace Ordavin::Test {

/// A virtual X display of its own (Xvfb) for the programs that a test or benchmark starts; gone with the
/// object.
class VirtuellerBildschirm {
public:
    explicit VirtuellerBildschirm(QSize groesse) {
        const auto xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // Xvfb picks a free display and writes its number to the given descriptor.
        const auto bildschirm = QStringLiteral("%1x%2x24").arg(groesse.width()).arg(groesse.height());
        prozess_.start(xvfb, {"-displayfd", "1", "-screen", "0", bildschirm, "-nolisten", "tcp"});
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
    VirtuellerBildschirm(const VirtuellerBildschirm&) = delete;
    VirtuellerBildschirm& operator=(const VirtuellerBildschirm&) = delete;

    static bool Vorhanden() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    /// ":N", empty when no display could be started.
    QString Anzeige() const { return anzeige_; }

private:
    QProcess prozess_;
    QString anzeige_;
};

} // namespace Ordavin::Test
