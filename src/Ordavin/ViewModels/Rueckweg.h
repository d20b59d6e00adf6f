#pragma once

#include <QCoreApplication>
#include <QObject>

namespace Ordavin::ViewModels {

/// Where reports that a worker posts while it runs (progress, steps) reach the UI thread. A page closed
/// meanwhile is no object Qt may post to, nor is the application object once the program ends (the global
/// thread pool outlives it). So the reports go to an object of the UI thread that lives to the end of the
/// process, and each holds its page only weakly. A step's continuation uses `danach` (`Fortsetzung.h`)
/// instead. The first call may come from a worker that a page has just started; the object goes to the
/// application's thread all the same, or the reports would stay on the worker.
inline QObject* Rueckweg() {
    static QObject* const rueckweg = [] {
        auto* objekt = new QObject();
        if (const auto* anwendung = QCoreApplication::instance())
            objekt->moveToThread(anwendung->thread());
        return objekt;
    }();
    return rueckweg;
}

} // namespace Ordavin::ViewModels
