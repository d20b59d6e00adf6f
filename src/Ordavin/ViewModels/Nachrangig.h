#pragma once

#include "Eingereiht.h"
#include "Rueckweg.h"

#include <QFuture>

namespace Ordavin::ViewModels {

/// A future that ends on the UI thread once the events waiting there before it, input and painting
/// included, have been handled: a page that yields here is drawn before its work begins.
inline QFuture<void> Nachrangig() {
    return Eingereiht(Rueckweg(), Qt::LowEventPriority, [] {});
}

} // namespace Ordavin::ViewModels
