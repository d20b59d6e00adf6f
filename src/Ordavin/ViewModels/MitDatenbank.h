#pragma once

#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>

namespace Ordavin::ViewModels {

/// Runs `weiter` on the UI thread with the practice database; without one nothing, since the page says so
/// already. Opening the database may wait for the server, so it opens on the thread pool; a page closed
/// meanwhile drops the rest.
template <typename Seite>
QFuture<void> MitDatenbank(Seite* seite, std::shared_ptr<Arbeitsumgebung> umgebung,
                           std::function<QFuture<void>(std::shared_ptr<Kern::Datenbank::Datenbank>)> weiter) {
    return danach(seite,
                  QtConcurrent::run([umgebung = std::move(umgebung)] { return umgebung->Datenbank(); }),
                  [weiter = std::move(weiter)](std::shared_ptr<Kern::Datenbank::Datenbank> db) {
                      if (!db)
                          return QtFuture::makeReadyFuture();
                      return weiter(std::move(db));
                  });
}

} // namespace Ordavin::ViewModels
