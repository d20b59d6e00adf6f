/*
 * Hooks a one-off measurement into a window's first frame when an environment variable names an
 * output file. The frame's handler either writes the result at once or waits for the editor's
 * loading to end; both ways lead through one closure that writes the file and quits the event
 * loop.
 */
#include "Startmessung.h"

#include "Prozessalter.h"
#include "ViewModels/RezeptViewModel.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <Velmora.Core/AtomicFile.h>
#include <cmath>
#include <string>

namespace Ordavin {

void Startmessung::Anschliessen(QQuickWindow& fenster) {
    const QByteArray datei = qgetenv("ORDAVIN_STARTMESSUNG");
    if (datei.isEmpty())
        return;
    QObject::connect(
        &fenster, &QQuickWindow::frameSwapped, &fenster,
        [pfad = datei.toStdString(), ziel = &fenster] {
            // Taken first, so that the lookups below don't count.
            const auto erstesBild = std::llround(MillisekundenSeitProzessstart());
            const auto ende = [pfad](const std::string& zeilen) {
                try {
                    Velmora::Core::WriteFileAtomically(pfad, zeilen);
                } catch (...) {
                    // The measurement ends the program either way.
                }
                QCoreApplication::exit(0);
            };
            // The editor counts once more when its loading has ended: the second line.
            auto* vm = ziel->property("vm").value<ViewModels::RezeptViewModel*>();
            // At 850 ms a window without an editor writes "850"; an editor that has already loaded
            // writes "850" twice, on two lines.
            if (!vm || !vm->laedt()) {
                ende(std::to_string(erstesBild) + (vm ? "\n" + std::to_string(erstesBild) : std::string()));
                return;
            }
            QObject::connect(vm, &ViewModels::RezeptViewModel::laedtChanged, vm, [vm, erstesBild, ende] {
                // A change to loading is passed over; only the end of loading writes.
                if (!vm->laedt())
                    ende(std::to_string(erstesBild) + "\n" +
                         std::to_string(std::llround(MillisekundenSeitProzessstart())));
            });
        },
        Qt::SingleShotConnection);
}

} // namespace Ordavin
