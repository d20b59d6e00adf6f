#pragma once

#include <QObject>
#include <stdexcept>

namespace Ordavin::ViewModels {

/// Where the work of a page comes back to the UI thread. A page closed while its work still runs on the
/// thread pool is no context Qt may call into, nor is the application object once the program ends (the
/// global thread pool outlives it). So the work comes back through an object of the UI thread that lives
/// to the end of the process, made at the first call (on the UI thread, where pages start their work), and
/// each continuation holds its page only weakly and ends the chain with `SeiteGeschlossen`.
inline QObject* Rueckweg() {
    static QObject* const rueckweg = new QObject();
    return rueckweg;
}

/// Ends the rest of a chain whose page has been closed; nobody looks at it.
class SeiteGeschlossen : public std::runtime_error {
public:
    SeiteGeschlossen() : std::runtime_error("Die Seite ist geschlossen.") {}
};

} // namespace Ordavin::ViewModels
