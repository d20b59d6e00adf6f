/*
 * Asks the desktop's file picker over the XDG desktop portal on D-Bus and gives the answer as a
 * future. For each request Fragen creates an object that listens for the answer signal, then sends
 * the call; a failed call or the signal leads to beenden, which reports once and has the object
 * deleted. An answer with Gezeigt false tells the caller to show its own picker, while Gezeigt
 * true without a path means that no file came of the one shown. Zeigen offers the same through
 * callbacks.
 */
#include "Portalwahl.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QUrl>
#include <QWindow>

namespace Ordavin::Dialoge {
namespace {

constexpr auto Dienst = "org.freedesktop.portal.Desktop";
constexpr auto Pfad = "/org/freedesktop/portal/desktop";
constexpr auto Dateiwaehler = "org.freedesktop.portal.FileChooser";
constexpr auto Anfrage = "org.freedesktop.portal.Request";
// The portal answers the call at once and the picker later; a portal that is being started may take a
// moment, one that does not answer in this time is taken as absent.
constexpr int AufrufWartezeitMs = 10000;

/// One pattern of a portal filter: (0, "*.pdf").
struct Portalmuster {
    // Optionen writes only 0 here, which the portal reads as a glob pattern.
    uint Art = 0;
    QString Text;
};

/// A portal filter: its name and its patterns.
struct Portalfilter {
    QString Name;
    QList<Portalmuster> Muster;
};

} // namespace
} // namespace Ordavin::Dialoge

// The macro has to stand outside all namespaces, which is why they are closed and opened again
// around it. It must precede the use of these types in QVariant.
Q_DECLARE_METATYPE(Ordavin::Dialoge::Portalmuster)
Q_DECLARE_METATYPE(Ordavin::Dialoge::Portalfilter)

namespace Ordavin::Dialoge {
namespace {

// The order of the fields fixes the D-Bus signature: a uint and a string give (us). Reading must
// follow the same order.
QDBusArgument& operator<<(QDBusArgument& ziel, const Portalmuster& muster) {
    ziel.beginStructure();
    ziel << muster.Art << muster.Text;
    ziel.endStructure();
    return ziel;
}

// Optionen only writes filters, but qDBusRegisterMetaType requires the reading operator as well.
const QDBusArgument& operator>>(const QDBusArgument& quelle, Portalmuster& muster) {
    quelle.beginStructure();
    quelle >> muster.Art >> muster.Text;
    quelle.endStructure();
    return quelle;
}

// The inner list is written through the operator for Portalmuster, which makes the whole signature
// (sa(us)).
QDBusArgument& operator<<(QDBusArgument& ziel, const Portalfilter& filter) {
    ziel.beginStructure();
    ziel << filter.Name << filter.Muster;
    ziel.endStructure();
    return ziel;
}

const QDBusArgument& operator>>(const QDBusArgument& quelle, Portalfilter& filter) {
    quelle.beginStructure();
    quelle >> filter.Name >> filter.Muster;
    quelle.endStructure();
    return quelle;
}

void TypenAnmelden() {
    // The static initialiser runs once however often Optionen calls this. The lists are registered
    // as types of their own because D-Bus looks up the exact type held in the QVariant.
    static const bool angemeldet = [] {
        qDBusRegisterMetaType<Portalmuster>();
        qDBusRegisterMetaType<QList<Portalmuster>>();
        qDBusRegisterMetaType<Portalfilter>();
        qDBusRegisterMetaType<QList<Portalfilter>>();
        return true;
    }();
    (void)angemeldet;
}

} // namespace

bool Portalwahl::Angeboten(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(Dienst)))
        return true;
    // A portal that is not running but can be started by the bus also counts as offered; the later
    // call starts it.
    const QDBusReply<QStringList> startbar = bus.interface()->activatableServiceNames();
    return startbar.isValid() && startbar.value().contains(QString::fromLatin1(Dienst));
}

QString Portalwahl::Fensterkennung(const QWindow* fenster) {
    // Only on X11 is there an identifier to give. Elsewhere the portal gets an empty one and does
    // not know the parent window.
    if (!fenster || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // The number is hexadecimal without a prefix: window 41943047 becomes "x11:2800007".
    return QStringLiteral("x11:") + QString::number(fenster->winId(), 16);
}

QVariantMap Portalwahl::Optionen(const Dateiwahl& wahl) {
    TypenAnmelden();
    QVariantMap optionen{{QStringLiteral("modal"), true}};
    if (wahl.Modus == Dateiwahl::Art::Ordner)
        optionen.insert(QStringLiteral("directory"), true);
    if (wahl.Modus == Dateiwahl::Art::Speichern && wahl.Vorschlag)
        optionen.insert(QStringLiteral("current_name"), *wahl.Vorschlag);
    if (wahl.Startordner) {
        // A byte string that ends with its zero byte, as the portal reads file names.
        QByteArray ordner = QFile::encodeName(*wahl.Startordner);
        // QByteArray does not count its own terminator in its size, so without this the zero byte
        // would not be sent: "/home" goes out as 6 bytes, not 5.
        ordner.append('\0');
        optionen.insert(QStringLiteral("current_folder"), ordner);
    }
    if (wahl.Modus != Dateiwahl::Art::Ordner && !wahl.Muster.isEmpty()) {
        Portalfilter filter{wahl.Filter(), {}};
        for (const auto& muster : wahl.Muster)
            filter.Muster.append({0, muster});
        optionen.insert(QStringLiteral("filters"), QVariant::fromValue(QList<Portalfilter>{filter}));
        // The preselected filter is the same value as the one in the list, since the portal
        // expects it among those offered.
        optionen.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    }
    return optionen;
}

Portalwahl::Portalwahl(QObject* parent) : QObject(parent) {}

void Portalwahl::beenden(const Antwort& antwort) {
    if (m_beendet)
        return;
    // Set before the emit, so that a further answer arriving before the queued deletion has no
    // effect.
    m_beendet = true;
    deleteLater();
    emit beantwortet(antwort);
}

void Portalwahl::Zeigen(QDBusConnection bus, const QWindow* besitzer, const Dateiwahl& wahl,
                        Gewaehlt gewaehlt, Fehlgeschlagen fehlgeschlagen) {
    // An answer calls exactly one of the two callbacks; a cancelled future calls neither.
    Fragen(std::move(bus), besitzer, wahl)
        .then([gewaehlt = std::move(gewaehlt),
               fehlgeschlagen = std::move(fehlgeschlagen)](const Antwort& antwort) {
            if (antwort.Gezeigt)
                gewaehlt(antwort.Pfad);
            else
                fehlgeschlagen();
        });
}

QFuture<Portalwahl::Antwort> Portalwahl::Fragen(QDBusConnection bus, const QWindow* besitzer,
                                                const Dateiwahl& wahl) {
    // The object removes itself in beenden; the application as parent clears it away if no answer
    // has come by the end.
    auto* laufend = new Portalwahl(qApp);
    auto beantwortet = QtFuture::connect(laufend, &Portalwahl::beantwortet);
    // Kept in the object because the request passed in may no longer exist when the answer
    // arrives.
    laufend->m_endung = wahl.Endung.value_or(QString());
    const QString zeichen = QStringLiteral("ordavin%1").arg(QRandomGenerator::global()->generate());
    // The answer comes as a signal of a request object whose path the portal builds from our bus name
    // and the token: listening before the call misses no answer.
    auto sender = bus.baseService().mid(1);
    // A bus name ":1.42" loses its colon above and becomes "1_42" here, so with token "ordavin7"
    // the path ends in "/request/1_42/ordavin7".
    sender.replace(u'.', u'_');
    const QString erwartet =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, zeichen);
    bus.connect(QString(), erwartet, QString::fromLatin1(Anfrage), QStringLiteral("Response"), laufend,
                SLOT(antwort(uint, QVariantMap)));

    auto optionen = Optionen(wahl);
    optionen.insert(QStringLiteral("handle_token"), zeichen);
    auto frage = QDBusMessage::createMethodCall(
        QString::fromLatin1(Dienst), QString::fromLatin1(Pfad), QString::fromLatin1(Dateiwaehler),
        wahl.Modus == Dateiwahl::Art::Speichern ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    frage << Fensterkennung(besitzer) << wahl.Titel << optionen;
    // The time limit applies to the reply to the call, not to the time the user spends in the
    // picker.
    auto* beobachter = new QDBusPendingCallWatcher(bus.asyncCall(frage, AufrufWartezeitMs), laufend);
    QObject::connect(beobachter, &QDBusPendingCallWatcher::finished, laufend,
                     [laufend, bus, erwartet](QDBusPendingCallWatcher* aufruf) mutable {
                         // A valid reply only names the request; the choice itself comes later
                         // through the slot antwort.
                         const QDBusPendingReply<QDBusObjectPath> antwort = *aufruf;
                         aufruf->deleteLater();
                         if (antwort.isError()) {
                             qWarning("Dateiauswahl des Desktops nicht erreichbar: %s",
                                      qPrintable(antwort.error().message()));
                             laufend->beenden({});
                             return;
                         }
                         // An older portal builds its own path.
                         const QString pfad = antwort.value().path();
                         // An equal path is already being listened to, so only a differing one
                         // needs a connection.
                         if (pfad != erwartet)
                             bus.connect(QString(), pfad, QString::fromLatin1(Anfrage),
                                         QStringLiteral("Response"), laufend,
                                         SLOT(antwort(uint, QVariantMap)));
                     });
    return beantwortet;
}

void Portalwahl::antwort(uint code, const QVariantMap& ergebnisse) {
    // 0: chosen, 1: cancelled by the user, 2: the picker ended otherwise, so the user saw none.
    if (code == 2) {
        beenden({});
        return;
    }
    std::optional<QString> pfad;
    const auto adressen = ergebnisse.value(QStringLiteral("uris")).toStringList();
    if (code == 0 && !adressen.isEmpty()) {
        // An address that is not a local file gives an empty string, and the path stays absent.
        const QString datei = QUrl(adressen.constFirst()).toLocalFile();
        if (!datei.isEmpty()) {
            // A bare request that carries only the ending lets Ziel make the path, the same
            // function the program's own picker uses.
            Dateiwahl wahl;
            if (!m_endung.isEmpty())
                wahl.Endung = m_endung;
            const QFileInfo info(datei);
            pfad = wahl.Ziel(info.path(), info.fileName());
        }
    }
    // Cancelling also counts as shown, so no second picker follows.
    beenden({true, pfad});
}

} // namespace Ordavin::Dialoge
