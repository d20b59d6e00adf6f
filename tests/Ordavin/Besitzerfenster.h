#pragma once

#include "Fensterhilfen.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Probefenster.h"
#include "Warten.h"

namespace Ordavin::Tests {

/// A window of the program's kind that the dialogs under test belong to, with the dialog service on it.
struct Besitzer {
    Probefenster fenster{"import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }"};
    Dialoge::Dialoge dialoge{&fenster.fenster()};
};

/// The window of this title once it is open, or null when none opened within `grenze` milliseconds.
inline QQuickWindow* erwarteFenster(const QString& titel, int grenze = 10000) {
    QQuickWindow* fenster = nullptr;
    warten([&] { return (fenster = offenesFenster(titel)) != nullptr; }, grenze);
    return fenster;
}

} // namespace Ordavin::Tests
