#pragma once

#include "Dateiwahl.h"

#include <QDBusConnection>
#include <QFuture>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWindow;

namespace Ordavin::Dialoge {

/// The desktop's file chooser through the XDG desktop portal (org.freedesktop.portal.FileChooser): the
/// picker the user knows from the desktop, in its language, above the window that asked.
class Portalwahl final : public QObject {
    Q_OBJECT

public:
    /// What the portal answered: a path, or nothing when the user cancelled.
    using Gewaehlt = std::function<void(std::optional<QString>)>;
    /// The portal could not show a picker (absent, no file chooser behind it, an error): the caller
    /// shows its own.
    using Fehlgeschlagen = std::function<void()>;

    /// Whether this bus has a desktop portal, running or to be started on demand.
    static bool Angeboten(const QDBusConnection& bus);

    /// How a request ended: shown, with the path chosen or nothing when the user cancelled; or not shown,
    /// and the caller shows its own picker.
    struct Antwort {
        bool Gezeigt = false;
        std::optional<QString> Pfad;
    };

    /// Asks the portal for a file or folder on behalf of `besitzer`; the future ends on the UI thread.
    static QFuture<Antwort> Fragen(QDBusConnection bus, const QWindow* besitzer, const Dateiwahl& wahl);

    /// The same with callbacks: exactly one of the two is called, on the UI thread.
    static void Zeigen(QDBusConnection bus, const QWindow* besitzer, const Dateiwahl& wahl, Gewaehlt gewaehlt,
                       Fehlgeschlagen fehlgeschlagen);

    /// The window handle the portal places its picker over ("x11:<hex id>"), empty where there is none.
    static QString Fensterkennung(const QWindow* fenster);

    /// The portal's options for this choice (handle_token aside).
    static QVariantMap Optionen(const Dateiwahl& wahl);

signals:
    void beantwortet(const Ordavin::Dialoge::Portalwahl::Antwort& antwort);

private slots:
    void antwort(uint code, const QVariantMap& ergebnisse);

private:
    explicit Portalwahl(QObject* parent);
    void beenden(const Antwort& antwort);

    // Given to a saved name that has none.
    QString m_endung;
    bool m_beendet = false;
};

} // namespace Ordavin::Dialoge
