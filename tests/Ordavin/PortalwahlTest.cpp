/*
 * Runs Portalwahl against a private D-Bus daemon on which the test itself plays the desktop
 * portal. Two connections to that bus stand for the two sides: Portalwahl calls from one, and
 * Probeportal is registered on the other. A call is recorded by Probeportal, answered at once with
 * the path of a request object and, a little later, with a Response signal from that path. Fragen
 * turns the two callbacks of Portalwahl into one Ausgang. Both sides live in the test's thread, so
 * the answers only arrive while the waiting helper lets events through.
 */
#include "Ordavin/Dialoge/Portalwahl.h"

#include "TemporaererOrdner.h"
#include "Warten.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using Dialoge::Dateiwahl;
using Dialoge::Portalwahl;

/// A session bus of the test's own, with no services that start on demand: only what the test puts on it.
class Probebus {
public:
    // Failure is not thrown: without the daemon's program, or when it does not start, the
    // constructor returns early and adresse_ stays empty, which is what laeuft() reports.
    Probebus() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        const auto konfiguration = ordner_.Pfad() / "bus.xml";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the daemon reads it.
        std::ofstream(konfiguration)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << ordner_.Pfad().string()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // Without forking, the daemon stays the child process that the destructor can end. It
        // prints its address on standard output, descriptor 1, where the constructor reads it.
        prozess_.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + QString::fromStdString(konfiguration.string())});
        if (!prozess_.waitForStarted(5000))
            return;
        // Waits for a whole line, as a partial read would give a broken address. If none comes in
        // time, the line read is empty and the bus counts as not running.
        Ordavin::Tests::warten([&] { return prozess_.canReadLine(); }, 5000);
        adresse_ = QString::fromUtf8(prozess_.readLine()).trimmed();
    }
    // Qt keeps a named connection until it is disconnected by that name. The tests use the same
    // names again, so a connection left behind would still belong to the daemon that is stopped
    // here.
    ~Probebus() {
        for (const auto& name : namen_)
            QDBusConnection::disconnectFromBus(name);
        prozess_.terminate();
        prozess_.waitForFinished(3000);
    }
    bool laeuft() const { return !adresse_.isEmpty(); }
    QDBusConnection verbinden(const QString& name) {
        namen_ << name;
        return QDBusConnection::connectToBus(adresse_, name);
    }

private:
    // Holds the configuration and the bus socket. It is declared before the process and therefore
    // destroyed after it.
    Kern::Test::TemporaererOrdner ordner_;
    QProcess prozess_;
    QString adresse_;
    QStringList namen_;
};

/// The desktop portal's file chooser as the test needs it: it records each call and answers it through
/// the request object, as the portal does, with the code and file the test sets.
class Probeportal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit Probeportal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The response code of the next answer: 0 for a choice, 1 for a cancel by the user, 2 for a
    // picker that ended otherwise.
    uint code = 0;
    // The chosen path; while it is empty, the answer carries no uris entry.
    QString datei;
    // This and the three fields below hold the latest call only; each call overwrites them.
    QString methode;
    QString fenster;
    QString titel;
    QVariantMap optionen;

public slots:
    // Exported as a D-Bus method through its slot name, and its parameter types make up the
    // method's signature, so neither can change without the calls missing it.
    QDBusObjectPath SaveFile(const QString& parent, const QString& title, const QVariantMap& options) {
        return Anfrage(QStringLiteral("SaveFile"), parent, title, options);
    }
    QDBusObjectPath OpenFile(const QString& parent, const QString& title, const QVariantMap& options) {
        return Anfrage(QStringLiteral("OpenFile"), parent, title, options);
    }

private:
    QDBusObjectPath Anfrage(const QString& art, const QString& parent, const QString& title,
                            const QVariantMap& options) {
        methode = art;
        fenster = parent;
        titel = title;
        optionen = options;
        // The caller's unique bus name, made fit for an object path: ":1.5" becomes "1_5", and
        // with the token "t1" the path ends in request/1_5/t1. The caller can work out the same
        // path beforehand and listen there. The message is only available during the call, so it
        // is read here and not in the timer.
        auto sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const auto pfad = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                              .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The answer comes after the call's reply, when the user has chosen.
        QTimer::singleShot(20, this, [this, pfad] {
            auto antwort = QDBusMessage::createSignal(pfad, QStringLiteral("org.freedesktop.portal.Request"),
                                                      QStringLiteral("Response"));
            QVariantMap ergebnisse;
            // The path travels as a file URL in a list, even for a single file.
            if (!datei.isEmpty())
                ergebnisse.insert(QStringLiteral("uris"), QStringList{QUrl::fromLocalFile(datei).toString()});
            antwort << code << ergebnisse;
            bus_.send(antwort);
        });
        return QDBusObjectPath(pfad);
    }

    QDBusConnection bus_;
};

// Tells three results apart: a path, no path without failure for a cancel, and fehlgeschlagen when
// the program has to show its own picker. If fertig is still false, neither callback came in time.
struct Ausgang {
    bool fertig = false;
    bool fehlgeschlagen = false;
    std::optional<QString> pfad;
};

Ausgang Fragen(QDBusConnection bus, const Dateiwahl& wahl) {
    // Shared with both callbacks, because one may still fire after the wait below has timed out
    // and this function has returned.
    auto ausgang = std::make_shared<Ausgang>();
    Portalwahl::Zeigen(
        bus, nullptr, wahl,
        [ausgang](std::optional<QString> pfad) {
            ausgang->fertig = true;
            ausgang->pfad = std::move(pfad);
        },
        [ausgang] {
            ausgang->fertig = true;
            ausgang->fehlgeschlagen = true;
        });
    Ordavin::Tests::warten([&] { return ausgang->fertig; }, 10000);
    return *ausgang;
}

TEST(Portalwahl, DieDateiauswahlDesDesktopsBekommtNameOrdnerUndTypUndGibtDenPfad) {
    Probebus bus;
    if (!bus.laeuft())
        GTEST_SKIP() << "no dbus-daemon for a bus of the test's own";
    auto klient = bus.verbinden(QStringLiteral("klient"));
    auto dienst = bus.verbinden(QStringLiteral("portal"));
    ASSERT_TRUE(klient.isConnected() && dienst.isConnected());
    EXPECT_FALSE(Portalwahl::Angeboten(klient)) << "a bus without a portal offers none";

    Probeportal portal(dienst);
    // The object goes on the bus before the service name, so whoever sees the name finds the
    // object behind it.
    ASSERT_TRUE(dienst.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(dienst.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(Ordavin::Tests::warten([&] { return Portalwahl::Angeboten(klient); }, 3000));

    // Saving: the proposed name, the folder and the file type go to the portal; a name chosen without
    // extension gets it.
    portal.datei = QStringLiteral("/srv/rezepte/Erika Muster");
    const auto pdf = Dateiwahl::Pdf(QStringLiteral("Rezept als PDF speichern"), QStringLiteral("Rezept.pdf"),
                                    QStringLiteral("/tmp"));
    auto ausgang = Fragen(klient, pdf);
    ASSERT_TRUE(ausgang.fertig);
    EXPECT_FALSE(ausgang.fehlgeschlagen);
    // The portal answered with "Erika Muster"; the extension of the file type is added on the way
    // back.
    EXPECT_EQ(ausgang.pfad, QStringLiteral("/srv/rezepte/Erika Muster.pdf"));
    EXPECT_EQ(portal.methode, QStringLiteral("SaveFile"));
    EXPECT_EQ(portal.titel, QStringLiteral("Rezept als PDF speichern"));
    EXPECT_EQ(portal.optionen.value(QStringLiteral("current_name")).toString(), QStringLiteral("Rezept.pdf"));
    // The folder goes over as bytes with a closing null. The length of 5 is given explicitly,
    // since the literal alone would be taken only up to that null.
    EXPECT_EQ(portal.optionen.value(QStringLiteral("current_folder")).toByteArray(), QByteArray("/tmp\0", 5));
    EXPECT_TRUE(portal.optionen.value(QStringLiteral("modal")).toBool());
    EXPECT_TRUE(portal.optionen.contains(QStringLiteral("filters")));

    // Cancelled by the user: nothing, and no picker of the program's own.
    portal.code = 1;
    portal.datei.clear();
    ausgang = Fragen(klient, pdf);
    EXPECT_TRUE(ausgang.fertig);
    EXPECT_FALSE(ausgang.fehlgeschlagen);
    // An empty path without failure is what keeps a cancel apart from a broken picker.
    EXPECT_EQ(ausgang.pfad, std::nullopt);

    // A folder is opened, not saved.
    portal.code = 0;
    portal.datei = QStringLiteral("/srv/rezepte");
    ausgang = Fragen(klient, Dateiwahl::Ordner(QStringLiteral("Ordner für die PDFs"), std::nullopt));
    EXPECT_EQ(ausgang.pfad, QStringLiteral("/srv/rezepte"));
    EXPECT_EQ(portal.methode, QStringLiteral("OpenFile"));
    EXPECT_TRUE(portal.optionen.value(QStringLiteral("directory")).toBool());

    // The picker ended without the user (code 2): the program shows its own.
    portal.code = 2;
    // The answer still carries the folder set above, so this also shows that the code decides and
    // not the presence of a path.
    EXPECT_TRUE(Fragen(klient, pdf).fehlgeschlagen);
}

TEST(Portalwahl, EinPortalOhneDateiauswahlLaesstDieEigeneZeigen) {
    Probebus bus;
    if (!bus.laeuft())
        GTEST_SKIP() << "no dbus-daemon for a bus of the test's own";
    auto klient = bus.verbinden(QStringLiteral("klient"));
    auto dienst = bus.verbinden(QStringLiteral("portal"));
    // The portal's name without a file chooser behind it.
    ASSERT_TRUE(dienst.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // The name alone is enough for Angeboten to say yes. That no file chooser is there shows only
    // in the call itself, which then has to end in the failure callback.
    ASSERT_TRUE(Ordavin::Tests::warten([&] { return Portalwahl::Angeboten(klient); }, 3000));
    const auto ausgang =
        Fragen(klient, Dateiwahl::Speichern(QStringLiteral("Sicherung speichern"), QStringLiteral("a.zip"),
                                            QStringLiteral("zip"), std::nullopt, std::nullopt));
    EXPECT_TRUE(ausgang.fertig);
    EXPECT_TRUE(ausgang.fehlgeschlagen);
}

} // namespace

#include "PortalwahlTest.moc"
