#include "Startmessung.h"

#include "ViewModels/RezeptViewModel.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <Velmora.Core/AtomicFile.h>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Ordavin {

double Startmessung::SeitProzessstart() {
    // Both values count from the machine's boot, so the wall clock may change without effect.
    std::ifstream stat("/proc/self/stat");
    std::string zeile;
    std::getline(stat, zeile);
    // The command name may hold blanks; the fields after it follow its closing parenthesis.
    std::istringstream felder(zeile.substr(zeile.rfind(')') + 2));
    std::string feld;
    unsigned long long startTicks = 0;
    for (int nummer = 3; felder >> feld; ++nummer) {
        if (nummer == 22) {
            startTicks = std::stoull(feld);
            break;
        }
    }
    double seitBoot = 0;
    std::ifstream("/proc/uptime") >> seitBoot;
    return (seitBoot - static_cast<double>(startTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK))) *
           1000.0;
}

void Startmessung::Anschliessen(QQuickWindow& fenster) {
    const QByteArray datei = qgetenv("ORDAVIN_STARTMESSUNG");
    if (datei.isEmpty())
        return;
    QObject::connect(
        &fenster, &QQuickWindow::frameSwapped, &fenster,
        [pfad = datei.toStdString(), ziel = &fenster] {
            const auto erstesBild = std::llround(SeitProzessstart());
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
            if (!vm || !vm->laedt()) {
                ende(std::to_string(erstesBild) + (vm ? "\n" + std::to_string(erstesBild) : std::string()));
                return;
            }
            QObject::connect(vm, &ViewModels::RezeptViewModel::laedtChanged, vm, [vm, erstesBild, ende] {
                if (!vm->laedt())
                    ende(std::to_string(erstesBild) + "\n" +
                         std::to_string(std::llround(SeitProzessstart())));
            });
        },
        Qt::SingleShotConnection);
}

} // namespace Ordavin
