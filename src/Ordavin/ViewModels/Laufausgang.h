#pragma once

#include "Fehlertext.h"

#include <QFuture>
#include <exception>

namespace Ordavin::ViewModels {

/// Rethrows the failure of a finished run as it was thrown, not as the thread pool wrapped it.
template <typename T> void Laufausgang(QFuture<T> lauf) {
    try {
        lauf.waitForFinished();
    } catch (...) {
        std::rethrow_exception(Ursache(std::current_exception()));
    }
}

} // namespace Ordavin::ViewModels
