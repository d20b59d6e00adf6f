/*
 * Builds the program's windows and leads from the command line to the first one. Starten() opens
 * either the administration window or the document path, which goes through setup when the
 * settings are incomplete and then ends in a prescription or an error window. Bauen() is the
 * common way for all of them: it creates the QML window, lets the caller supply its view model,
 * and ties its lifetime to its visibility. The builders return hidden windows that their caller
 * shows, except NeuesRezeptAusVerwaltung(), which shows its own. Failures along the document path
 * are kept in ausgangscode_.
 */
#include "App.h"

#include "Bildschirmplatz.h"
#include "Dialoge/Dialoge.h"
#include "Signalempfaenger.h"
#include "ViewModels/EinrichtungViewModel.h"
#include "ViewModels/PraxisSeiteViewModel.h"
#include "ViewModels/RezeptViewModel.h"
#include "ViewModels/RezepteSeiteViewModel.h"
#include "ViewModels/StammdatenSeiteViewModel.h"
#include "ViewModels/UpdateViewModel.h"
#include "ViewModels/VersandSeiteViewModel.h"
#include "ViewModels/VerwaltungViewModel.h"

#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <Ordavin.Kern/Update/KeineUpdates.h>
#include <Ordavin.Kern/Update/OrdavinUpdateQuelle.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <stdexcept>

namespace Ordavin {
namespace {

using Kern::Befehlszeile::Aufruf;
using Kern::Befehlszeile::Startart;

/// The dialog service of a window lives as long as the window.
Dialoge::Dialoge& DialogeFuer(QQuickWindow& fenster) {
    // Each call makes a further service for the window. Qt emits destroyed before it deletes the
    // window's children, so view models parented to the window must not use the service in their
    // destructors.
    auto* dialoge = new Dialoge::Dialoge(&fenster);
    QObject::connect(&fenster, &QObject::destroyed, [dialoge] { delete dialoge; });
    return *dialoge;
}

// The map entries need the exact type QObject*, so pointers to derived view models are converted
// here.
QVariant Objekt(QObject* objekt) {
    return QVariant::fromValue(objekt);
}

} // namespace

App::App(QQmlEngine& engine, std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent)
    : QObject(parent), engine_(engine), umgebung_(std::move(umgebung)) {}

App::~App() = default;

// Call this before Starten(), which passes lebensdauer_ on to decide whether the administration
// window gets a real update source. The order of the quit handlers also depends on it, since Qt
// calls them in the order of connection.
void App::LebensdauerAnbinden(QGuiApplication& anwendung) {
    lebensdauer_ = true;
    anwendung.setQuitOnLastWindowClosed(true);
    // Registered first, so it runs before the update sources close.
    connect(&anwendung, &QCoreApplication::aboutToQuit, this,
            [umgebung = umgebung_] { ArbeitsumgebungSchliessen(*umgebung); });
}

// Waits at most `grenze` for the environment to close; false means either that time ran out or
// that closing threw.
bool App::ArbeitsumgebungSchliessen(Arbeitsumgebung& umgebung, std::chrono::milliseconds grenze) {
    try {
        return umgebung.Dispose().wait_for(grenze) == std::future_status::ready;
    } catch (...) {
        // The program ends in any case.
        return false;
    }
}

QIcon App::Programmsymbol() {
    // Loaded anew for every window; without the file the window has no icon of its own.
    const auto datei = QStringLiteral(":/Ordavin/Ordavin.svg");
    return QFile::exists(datei) ? QIcon(datei) : QIcon();
}

// Creation is split in two so that `vorbereiten` can parent the view model to the real window and
// the properties are set before the QML bindings are completed. The callback runs inside this
// call, so callers may capture locals by reference.
QQuickWindow* App::Bauen(const QString& datei, const Vorbereitung& vorbereiten) {
    QQmlComponent komponente(&engine_, QUrl(QStringLiteral("qrc:/Ordavin/Views/") + datei));
    QObject* objekt = komponente.beginCreate(engine_.rootContext());
    auto* fenster = qobject_cast<QQuickWindow*>(objekt);
    // Reached when the QML failed to load (a null object, harmless to delete) or when its root is
    // not a window.
    if (!fenster) {
        delete objekt;
        throw std::runtime_error("Das Fenster ließ sich nicht bauen: " +
                                 komponente.errorString().toStdString());
    }
    fenster->setIcon(Programmsymbol());
    komponente.setInitialProperties(fenster, vorbereiten(*fenster));
    komponente.completeCreate();
    Bildschirmplatz::Einpassen(*fenster);
    // A closed window goes with its view model and dialog service.
    connect(fenster, &QWindow::visibleChanged, fenster, [fenster](bool sichtbar) {
        if (!sichtbar)
            fenster->deleteLater();
    });
    return fenster;
}

QQuickWindow* App::Starten(const Aufruf& aufruf) {
    QQuickWindow* erstes = aufruf.Startart == Startart::Dokument
                               ? DokumentAufruf(aufruf)
                               : VerwaltungFensterErstellen(lebensdauer_, aufruf, std::nullopt);
    erstes->show();
    // Unreadable settings do not stop the start; they are reported over the window already shown.
    if (const auto& fehler = umgebung_->Einstellungsfehler())
        DialogeFuer(*erstes).Melden(QStringLiteral("Einstellungen nicht lesbar"),
                                    QString::fromStdString(*fehler));
    return erstes;
}

QQuickWindow* App::DokumentAufruf(const Aufruf& aufruf) {
    if (umgebung_->Einstellungen().IstEingerichtet())
        return GdtOeffnen(aufruf);

    // Filled by the callback during Bauen(), so it is valid for the connections below.
    ViewModels::EinrichtungViewModel* vm = nullptr;
    QQuickWindow* fenster = Bauen(QStringLiteral("EinrichtungFenster.qml"), [&](QQuickWindow& f) {
        auto& dialoge = DialogeFuer(f);
        vm = new ViewModels::EinrichtungViewModel(umgebung_, dialoge, true, &f);
        return QVariantMap{{QStringLiteral("vm"), Objekt(vm)}};
    });
    const QPointer<QQuickWindow> einrichtung(fenster);
    // The call is captured by value because saving happens long after this method has returned.
    connect(vm, &ViewModels::EinrichtungViewModel::gespeichert, this, [this, einrichtung, aufruf] {
        // The next window shows before this one closes, so the program never has no window.
        GdtOeffnen(aufruf)->show();
        if (einrichtung)
            einrichtung->close();
    });
    connect(vm, &ViewModels::EinrichtungViewModel::abgebrochen, this, [this, einrichtung] {
        // Set before closing, because closing the last window can end the program.
        ausgangscode_ = EinrichtungAbgebrochen;
        if (einrichtung)
            einrichtung->close();
    });
    return fenster;
}

QQuickWindow* App::GdtOeffnen(const Aufruf& aufruf) {
    // Settings are fetched at this point, so a call that came through setup is read with the
    // settings as they stand after saving.
    const auto start = Kern::Gdt::GdtAblauf::Lesen(aufruf, umgebung_->Einstellungen().Gdt);
    if (start.Ok())
        return RezeptFensterErstellen(start);
    // The practice system learns that this call failed, whatever the user does next.
    ausgangscode_ = AufrufNichtGeoeffnet;

    QQuickWindow* fenster = Bauen(QStringLiteral("FehlerFenster.qml"), [&](QQuickWindow&) {
        return QVariantMap{
            {QStringLiteral("ueberschrift"), QStringLiteral("Das Rezept lässt sich nicht öffnen")},
            {QStringLiteral("meldung"), QString::fromStdString(start.Fehler.value_or(std::string()))},
            {QStringLiteral("mitEinstellungen"), true}};
    });
    const QPointer<QQuickWindow> fehler(fenster);
    // The signal is connected by name because the C++ type QQuickWindow does not declare it.
    Signalempfaenger::Verbinden(fenster, SIGNAL(einstellungenGewaehlt()), [this, fehler] {
        if (!fehler)
            return;
        VerwaltungFensterErstellen(false, Aufruf::Leer(), QStringLiteral("Einstellungen"))->show();
        fehler->close();
    });
    return fenster;
}

// Requires a start for which Ok() holds, since the order is dereferenced unchecked. Without a
// document kind the standard one is used.
QQuickWindow* App::RezeptFensterErstellen(const Kern::Gdt::GdtStart& start) {
    const auto& art = start.Art ? *start.Art : Kern::Dokumente::DokumentArten::Standard();
    return Bauen(QStringLiteral("RezeptFenster.qml"), [&](QQuickWindow& f) {
        auto& dialoge = DialogeFuer(f);
        const QPointer<QQuickWindow> fenster(&f);
        // The QML function is looked up by name at run time, so renaming it there still compiles
        // but leaves this callback without effect. The QPointer makes a late call harmless.
        auto schliessen = [fenster] {
            if (fenster)
                QMetaObject::invokeMethod(fenster, "ohneNachfrageSchliessen");
        };
        auto* vm = new ViewModels::RezeptViewModel(umgebung_, *start.Auftrag, art, dialoge,
                                                   std::move(schliessen), std::nullopt, true, &f);
        return QVariantMap{{QStringLiteral("vm"), Objekt(vm)}};
    });
}

// No practice system is involved here, so the order is put together from the template: its
// patient, or an empty one, and the character set from the settings.
QQuickWindow* App::NeuesRezeptAusVerwaltung(QQuickWindow* besitzer, const Kern::Modell::Rezept& vorlage,
                                            std::function<void()> danach) {
    Kern::Gdt::GdtAuftrag auftrag;
    auftrag.Satzart = Kern::Gdt::GdtSatzart::NeueUntersuchung;
    auftrag.Patient = vorlage.Patient.value_or(Kern::Modell::PatientDaten{});
    auftrag.Zeichensatz = umgebung_->Einstellungen().Gdt.Zeichensatz;
    const Kern::Dokumente::IDokumentArt* art = &Kern::Dokumente::DokumentArten::Standard();
    // The first kind whose key equals the template's is taken; an unknown key leaves the standard
    // kind in place.
    for (const auto* kandidat : Kern::Dokumente::DokumentArten::Alle()) {
        if (kandidat->Schluessel() == vorlage.Art) {
            art = kandidat;
            break;
        }
    }
    QQuickWindow* fenster = Bauen(QStringLiteral("RezeptFenster.qml"), [&](QQuickWindow& f) {
        auto& dialoge = DialogeFuer(f);
        const QPointer<QQuickWindow> zeiger(&f);
        auto schliessen = [zeiger] {
            if (zeiger)
                QMetaObject::invokeMethod(zeiger, "ohneNachfrageSchliessen");
        };
        auto* vm = new ViewModels::RezeptViewModel(umgebung_, auftrag, *art, dialoge, std::move(schliessen),
                                                   vorlage, false, &f);
        return QVariantMap{{QStringLiteral("vm"), Objekt(vm)}};
    });
    // Tied to destruction and not to closing, so `danach` runs once the editor and its view model
    // are on their way out. With this object as context, it is not called after the App is gone.
    if (danach)
        connect(fenster, &QObject::destroyed, this, [danach = std::move(danach)] { danach(); });
    // The transient parent keeps the editor above its owner but does not own it. Qt leaves such
    // windows out when deciding whether the last window has closed.
    fenster->setTransientParent(besitzer);
    fenster->show();
    return fenster;
}

// The default source is an aliasing pointer with an empty owner: it points to the static instance
// and never deletes it.
QQuickWindow* App::VerwaltungFensterErstellen(bool mitUpdates, const Aufruf& aufruf,
                                              const std::optional<QString>& startseite) {
    // Only a window of the program's lifetime checks for updates; the others show a source that never
    // changes.
    std::shared_ptr<Kern::Update::IUpdateQuelle> quelle(std::shared_ptr<void>(),
                                                        &Kern::Update::KeineUpdates::Instanz());
    if (mitUpdates) {
        try {
            // The exit is queued to the application's thread, so the callback returns at once
            // whichever thread the service calls it from.
            auto eigene = std::make_shared<Kern::Update::OrdavinUpdateQuelle>([] {
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            });
            // The handler and updatequellen_ both share ownership, so the source outlives its
            // window and is stopped at quit. `quelle` is replaced last; if an earlier step throws,
            // the window keeps the unchanging source.
            connect(qApp, &QCoreApplication::aboutToQuit, this, [eigene] { eigene->Dispose(); });
            updatequellen_.push_back(eigene);
            quelle = std::move(eigene);
        } catch (...) {
            // Without an update source the window simply shows no updates.
        }
    }
    return Bauen(QStringLiteral("VerwaltungFenster.qml"), [&](QQuickWindow& f) {
        auto& dialoge = DialogeFuer(f);
        auto* update = new ViewModels::UpdateViewModel(quelle, dialoge, {}, &f);
        const QPointer<QQuickWindow> fenster(&f);
        auto neuesRezept = [this, fenster](const Kern::Modell::Rezept& vorlage,
                                           std::function<void()> danach) {
            if (fenster)
                NeuesRezeptAusVerwaltung(fenster, vorlage, std::move(danach));
        };
        // The page builders hold `dialoge` by reference, so they may run only while this window
        // exists.
        ViewModels::VerwaltungViewModel::Seitenbauer bauer;
        bauer.rezepte = [this, &dialoge, neuesRezept](QObject* eltern) -> QObject* {
            // The page exists only once its callback does; the callback reloads it when the editor closes.
            auto seite = std::make_shared<QPointer<ViewModels::RezepteSeiteViewModel>>();
            auto* vm = new ViewModels::RezepteSeiteViewModel(
                umgebung_, dialoge,
                [neuesRezept, seite](const Kern::Modell::Rezept& vorlage) {
                    // The page may be gone when the editor closes; its QPointer is then null and
                    // the reload is skipped.
                    neuesRezept(vorlage, [seite] {
                        if (*seite)
                            (*seite)->aktualisierenCommand()->execute();
                    });
                },
                eltern);
            *seite = vm;
            return vm;
        };
        bauer.praxis = [this, &dialoge](QObject* eltern) -> QObject* {
            return new ViewModels::PraxisSeiteViewModel(umgebung_, dialoge, eltern);
        };
        bauer.versand = [this](QObject* eltern) -> QObject* {
            return new ViewModels::VersandSeiteViewModel(umgebung_, eltern);
        };
        bauer.stammdaten = [this, &dialoge](QObject* eltern) -> QObject* {
            return new ViewModels::StammdatenSeiteViewModel(umgebung_, dialoge, eltern);
        };
        // `neuesRezept` may be moved from only here, after the prescriptions page builder has
        // taken its own copy.
        auto* vm = new ViewModels::VerwaltungViewModel(aufruf, *update, dialoge, umgebung_, startseite,
                                                       std::move(neuesRezept), bauer, &f);
        return QVariantMap{{QStringLiteral("vm"), Objekt(vm)}};
    });
}

} // namespace Ordavin
