#pragma once

#include "DialogViewModel.h"
#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <QFuture>

namespace Ordavin::ViewModels {

/// Shows the dialog of a page, lets its view model go once the window has closed, and runs `nachher` on
/// the page only when the dialog ended with true, which it does after it stored its record. A failure of
/// the dialog service ends the future with it.
template <typename Seite>
QFuture<void> DialogZeigen(Dialoge::IDialoge& dialoge, DialogViewModel* dialog, Seite* seite,
                           QFuture<void> (Seite::*nachher)()) {
    const auto fenster = dialoge.Fenster(dialog);
    // The dialog's view model goes with its window, whether or not the page is still there.
    danach(dialog, fenster, [dialog](const QFuture<bool>&) { dialog->deleteLater(); });
    return danach(seite, fenster, [seite, nachher](bool gespeichert) {
        if (!gespeichert)
            return QtFuture::makeReadyFuture();
        return (seite->*nachher)();
    });
}

} // namespace Ordavin::ViewModels
