#pragma once

#include "DialogViewModel.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Rueckweg.h"

#include <QFuture>
#include <QPointer>

namespace Ordavin::ViewModels {

/// Shows the dialog of a page, lets its view model go once the window has closed, and runs `danach` on the
/// page only when the dialog ended with true, which it does after it stored its record. A failure of the
/// dialog service ends the future with it.
template <typename Seite>
QFuture<void> DialogZeigen(Dialoge::IDialoge& dialoge, DialogViewModel* dialog, Seite* seite,
                           QFuture<void> (Seite::*danach)()) {
    return dialoge.Fenster(dialog)
        .then(Rueckweg(),
              [seite = QPointer<Seite>(seite), dialog = QPointer<DialogViewModel>(dialog),
               danach](QFuture<bool> fenster) {
                  if (dialog)
                      dialog->deleteLater();
                  if (!seite)
                      throw SeiteGeschlossen();
                  if (!fenster.result())
                      return QtFuture::makeReadyFuture();
                  return (seite.data()->*danach)();
              })
        .unwrap();
}

} // namespace Ordavin::ViewModels
