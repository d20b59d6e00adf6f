#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace Ordavin::ViewModels {

/// Runs `weiter` with the finished future on the thread of `kontext`, and not at all once `kontext` is
/// gone: results that arrive after a dialog has closed are dropped. (Qt 6.4's `QFuture::then` with a
/// context object asserts when the context dies before the future ends.)
template <typename T, typename F> void danach(QObject* kontext, const QFuture<T>& zukunft, F weiter) {
    auto* waechter = new QFutureWatcher<T>(kontext);
    QObject::connect(waechter, &QFutureWatcherBase::finished, kontext,
                     [waechter, weiter = std::move(weiter)]() mutable {
                         waechter->deleteLater();
                         weiter(waechter->future());
                     });
    waechter->setFuture(zukunft);
}

} // namespace Ordavin::ViewModels
