#pragma once

#include "Befehl.h"
#include "DialogViewModel.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <utility>

namespace Ordavin::ViewModels {

/// Stores a master-data record in the practice database on the thread pool (`speichern` runs there with
/// the database and returns the stored record), then closes the dialog with true. Without database
/// access nothing happens. A failure stays in the dialog as `anfang` + its message + `ende`. The future
/// ends when all of it is done.
template <typename Speichern>
QFuture<void> ablegen(DialogViewModel& dialog, Arbeitsumgebung& umgebung, Speichern speichern, QString anfang,
                      QString ende) {
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    try {
        db = umgebung.Datenbank();
    } catch (...) {
        dialog.setFehler(anfang + Befehl::meldungAus(std::current_exception()) + ende);
        return QtFuture::makeReadyFuture();
    }
    if (!db)
        return QtFuture::makeReadyFuture();
    using Satz = decltype(speichern(*db));
    return danach(&dialog,
                  QtConcurrent::run([db, speichern = std::move(speichern)] { return speichern(*db); }),
                  [&dialog, anfang = std::move(anfang), ende = std::move(ende)](QFuture<Satz> gespeichert) {
                      try {
                          gespeichert.waitForFinished();
                      } catch (...) {
                          dialog.setFehler(anfang + Befehl::meldungAus(std::current_exception()) + ende);
                          return;
                      }
                      emit dialog.schliessen(true);
                  });
}

} // namespace Ordavin::ViewModels
