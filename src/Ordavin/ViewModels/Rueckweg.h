#pragma once

#include <QCoreApplication>
#include <QObject>
#include <stdexcept>

namespace Ordavin::ViewModels {

/// Where the work of a page comes back to the UI thread: the application object, which outlives every
/// page. A page closed while its work still ran on the thread pool is no context Qt may call into, so
/// each continuation holds the page only weakly and ends the chain with `SeiteGeschlossen`.
inline QObject* Rueckweg() {
    return QCoreApplication::instance();
}

/// Ends the rest of a chain whose page has been closed; nobody looks at it.
class SeiteGeschlossen : public std::runtime_error {
public:
    SeiteGeschlossen() : std::runtime_error("Die Seite ist geschlossen.") {}
};

} // namespace Ordavin::ViewModels
