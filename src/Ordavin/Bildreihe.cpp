/*
 * Photographs a window page by page, first light and then dark, when ORDAVIN_BILDREIHE names a
 * folder, and then ends the program. The first finished frame triggers the run, which selects each
 * page, lets the event loop settle, saves a PNG and checks for buttons out of reach. Unsaved
 * pictures and pages with such buttons are logged and turn the exit code from 0 to 1.
 */
#include "Bildreihe.h"

#include "Themes/Farben.h"
#include "ViewModels/VerwaltungViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtDebug>
#include <functional>

namespace Ordavin {
namespace {

/// Lets bindings, layouts and the next frame run.
void ruhenLassen(int millisekunden) {
    QElapsedTimer uhr;
    uhr.start();
    // processEvents returns as soon as nothing is waiting, so the clock, not the queue, decides
    // when the wait ends.
    while (uhr.elapsed() < millisekunden)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QQuickItem* finden(QQuickItem* wurzel, const QString& name) {
    if (wurzel->objectName() == name)
        return wurzel;
    for (auto* kind : wurzel->childItems()) {
        if (auto* gefunden = finden(kind, name))
            return gefunden;
    }
    return nullptr;
}

bool inRollbereich(const QQuickItem* element) {
    // Starts at the parent, so a scroll area does not count as lying inside itself.
    for (auto* oben = element->parentItem(); oben; oben = oben->parentItem()) {
        if (oben->inherits("QQuickFlickable"))
            return true;
    }
    return false;
}

/// The buttons that a person cannot reach: shown, outside every scroll area, and not wholly inside the
/// window or not wholly on the screen's working area.
QStringList verdeckteKnoepfe(QQuickWindow& fenster) {
    QStringList verdeckt;
    const QRectF flaeche(0, 0, fenster.width(), fenster.height());
    const QRectF bildschirm = fenster.screen() ? QRectF(fenster.screen()->availableGeometry()) : QRectF();
    // A std::function because the lambda calls itself. Returning at a hidden element skips its
    // whole subtree.
    const std::function<void(QQuickItem*)> pruefen = [&](QQuickItem* element) {
        if (!element->isVisible())
            return;
        if (element->inherits("QQuickAbstractButton") && !inRollbereich(element)) {
            const QRectF lage = element->mapRectToScene(QRectF(0, 0, element->width(), element->height()));
            // Scene position plus window position gives the screen position. A button from x 700
            // to 820 fits a window 900 wide, but with that window at x 1200 it ends at 2020,
            // outside a screen 1920 wide.
            const QRectF aufDemBildschirm = lage.translated(fenster.position());
            if (!flaeche.contains(lage) || (!bildschirm.isEmpty() && !bildschirm.contains(aufDemBildschirm)))
                verdeckt << element->property("text").toString();
        }
        for (auto* kind : element->childItems())
            pruefen(kind);
    };
    pruefen(fenster.contentItem());
    return verdeckt;
}

void aufnehmen(QQuickWindow& fenster, const QDir& ordner) {
    auto* liste = finden(fenster.contentItem(), QStringLiteral("seitenliste"));
    const int seiten = liste ? liste->property("count").toInt() : 0;
    int fehler = 0;
    for (const bool dunkel : {false, true}) {
        Themes::Farben::instanz().setDunkel(dunkel);
        // A window without a page list still gets one round per theme, saved as fenster-hell.png
        // and fenster-dunkel.png.
        for (int zeile = 0; zeile < std::max(seiten, 1); ++zeile) {
            QString titel = QStringLiteral("fenster");
            if (seiten > 0) {
                QMetaObject::invokeMethod(&fenster, "seiteWaehlen", Q_ARG(int, zeile));
                auto* vm = fenster.property("vm").value<ViewModels::VerwaltungViewModel*>();
                if (vm && vm->aktiveSeite())
                    titel = QStringLiteral("%1-%2").arg(zeile + 1).arg(vm->aktiveSeite()->titel());
            }
            ruhenLassen(300);
            const auto variante = dunkel ? QStringLiteral("-dunkel.png") : QStringLiteral("-hell.png");
            const auto datei = ordner.filePath(titel + variante);
            if (!fenster.grabWindow().save(datei)) {
                qWarning().noquote() << "Bild nicht gespeichert:" << datei;
                ++fehler;
            }
            if (const auto verdeckt = verdeckteKnoepfe(fenster); !verdeckt.isEmpty()) {
                qWarning().noquote() << "Knöpfe außerhalb des Fensters auf" << datei << ":"
                                     << verdeckt.join(", ");
                ++fehler;
            }
        }
    }
    // Reached only after all rounds, so one failure does not keep later pages from being captured
    // and logged.
    QCoreApplication::exit(fehler == 0 ? 0 : 1);
}

} // namespace

void Bildreihe::Anschliessen(QQuickWindow& fenster) {
    const QString ordner = qEnvironmentVariable("ORDAVIN_BILDREIHE");
    if (ordner.isEmpty())
        return;
    QDir().mkpath(ordner);
    // Single shot because the frames drawn during the run emit frameSwapped too and would queue
    // further runs.
    QObject::connect(
        &fenster, &QQuickWindow::frameSwapped, &fenster,
        [&fenster, ordner] {
            // After the frame, not inside its signal: the run draws further frames itself.
            QMetaObject::invokeMethod(
                &fenster, [&fenster, ordner] { aufnehmen(fenster, QDir(ordner)); }, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
}

} // namespace Ordavin
