#pragma once

#include "Arbeitsumgebung.h"

#include <Ordavin.Kern/Ablaeufe/GdtAblauf.h>
#include <Ordavin.Kern/Befehlszeile/Aufruf.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Update/IUpdateQuelle.h>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QGuiApplication;
class QQmlEngine;

namespace Ordavin {

/// The application object: opens the first window of a start and builds the windows opened from
/// there, each with its own dialog service. Runs on the UI thread.
class App : public QObject {
    Q_OBJECT

public:
    App(QQmlEngine& engine, std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent = nullptr);
    ~App() override;

    /// Ties the program's end to its last window and closes the work environment at the end (waiting
    /// at most 3 seconds); administration windows then check for updates.
    void LebensdauerAnbinden(QGuiApplication& anwendung);

    /// Opens and shows the first window of the call; over it a message names a settings file that could
    /// not be read at the start.
    QQuickWindow* Starten(const Kern::Befehlszeile::Aufruf& aufruf);

    QQuickWindow* DokumentAufruf(const Kern::Befehlszeile::Aufruf& aufruf);
    QQuickWindow* GdtOeffnen(const Kern::Befehlszeile::Aufruf& aufruf);
    QQuickWindow* RezeptFensterErstellen(const Kern::Gdt::GdtStart& start);
    /// `mitUpdates` only for a window of the program's lifetime.
    QQuickWindow* VerwaltungFensterErstellen(bool mitUpdates, const Kern::Befehlszeile::Aufruf& aufruf,
                                             const std::optional<QString>& startseite);
    /// A window for a new prescription after the template, owned by `besitzer` and shown at once.
    QQuickWindow* NeuesRezeptAusVerwaltung(QQuickWindow* besitzer, const Kern::Modell::Rezept& vorlage,
                                           std::function<void()> danach);

    /// How the program ends for whoever started it: 0 when the call was opened (or no call was made),
    /// `AufrufNichtGeoeffnet` when a GDT request could not be opened, `EinrichtungAbgebrochen` when
    /// the first setup before a call was cancelled, so the call was never opened.
    static constexpr int AufrufNichtGeoeffnet = 2;
    static constexpr int EinrichtungAbgebrochen = 3;
    int Ausgangscode() const { return ausgangscode_; }

    /// The program icon, empty when it cannot be loaded.
    static QIcon Programmsymbol();

    /// Closes the work environment and waits for it at most `grenze`; true when it finished in time.
    static bool ArbeitsumgebungSchliessen(Arbeitsumgebung& umgebung,
                                          std::chrono::milliseconds grenze = std::chrono::seconds(3));

private:
    using Vorbereitung = std::function<QVariantMap(QQuickWindow& fenster)>;
    /// Builds a window of the module; `vorbereiten` receives the window before its bindings run and
    /// returns its initial properties.
    QQuickWindow* Bauen(const QString& datei, const Vorbereitung& vorbereiten);

    QQmlEngine& engine_;
    std::shared_ptr<Arbeitsumgebung> umgebung_;
    bool lebensdauer_ = false;
    int ausgangscode_ = 0;
    std::vector<std::shared_ptr<Kern::Update::IUpdateQuelle>> updatequellen_;
};

} // namespace Ordavin
