#pragma once

#include <QCoreApplication>
#include <QObject>
#include <stdexcept>

namespace Ordavin::ViewModels {

/// Where the work of a page comes back to the UI thread. A page closed while its work still runs on the
/// thread pool is no context Qt may call into, nor is the application object once the program ends (the
/// global thread pool outlives it). So the work comes back through an object of the UI thread that lives
/// to the end of the process, and each continuation holds its page only weakly and ends the chain with
/// `SeiteGeschlossen`. The first call may come from a worker that a page has just started; the object
/// goes to the application's thread all the same, or the work would come back on the worker.
inline QObject* Rueckweg() {
    static QObject* const rueckweg = [] {
        auto* objekt = new QObject();
        if (const auto* anwendung = QCoreApplication::instance())
            objekt->moveToThread(anwendung->thread());
        return objekt;
    }();
    return rueckweg;
}

/// Ends the rest of a chain whose page has been closed; nobody looks at it.
class SeiteGeschlossen : public std::runtime_error {
public:
    SeiteGeschlossen() : std::runtime_error("Die Seite ist geschlossen.") {}
};

} // namespace Ordavin::ViewModels
