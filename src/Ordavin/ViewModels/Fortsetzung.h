#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Ordavin::ViewModels {

namespace Fortsetzung {

template <typename T> struct Zukunft : std::false_type {};
template <typename U> struct Zukunft<QFuture<U>> : std::true_type {};

/// `weiter` takes the finished future itself, and so sees its failure, or only its value, and is then
/// skipped when the work failed or was cancelled, as `QFuture::then` does.
template <typename T, typename F> constexpr bool nimmtZukunft = std::is_invocable_v<F&, QFuture<T>>;

template <typename T, typename F> decltype(auto) aufrufen(F& weiter, const QFuture<T>& zukunft) {
    if constexpr (nimmtZukunft<T, F>)
        return weiter(zukunft);
    else if constexpr (std::is_void_v<T>)
        return weiter();
    else
        return weiter(zukunft.result());
}

template <typename T, typename F> struct Ergebnis {
    using Typ = std::decay_t<decltype(aufrufen(std::declval<F&>(), std::declval<const QFuture<T>&>()))>;
};

} // namespace Fortsetzung

/// The future of a step that has nothing left to do.
inline QFuture<void> Fertig() {
    return QtFuture::makeReadyFuture();
}

/// Continues work that runs off the UI thread on the thread of `kontext` (its page or window), and only
/// while `kontext` lives: `weiter` gets the finished future (or its value, skipped on failure like
/// `QFuture::then`) and is dropped once `kontext` is gone, so results that arrive after a page has closed
/// are never shown. What the work itself did stays done; a use case that must undo it does so before it
/// returns. (Qt 6.4's `QFuture::then` with a context object asserts when the context dies before the
/// future ends.)
///
/// The returned future ends when `weiter` has run, with what it returned or threw; when `weiter` returns a
/// future, when that one ends. Dropped, it ends cancelled. A command is busy exactly that long.
template <typename T, typename F>
auto danach(QObject* kontext, const QFuture<T>& zukunft, F weiter)
    -> std::conditional_t<Fortsetzung::Zukunft<typename Fortsetzung::Ergebnis<T, F>::Typ>::value,
                          typename Fortsetzung::Ergebnis<T, F>::Typ,
                          QFuture<typename Fortsetzung::Ergebnis<T, F>::Typ>> {
    using Ergebnis = typename Fortsetzung::Ergebnis<T, F>::Typ;
    Q_ASSERT(kontext && kontext->thread() == QThread::currentThread());
    // The promise lives in the connection to the watcher, a child of `kontext`: when `kontext` goes, the
    // promise goes with it and its future ends cancelled.
    auto versprechen = std::make_shared<QPromise<Ergebnis>>();
    versprechen->start();
    auto* waechter = new QFutureWatcher<T>(kontext);
    QObject::connect(waechter, &QFutureWatcherBase::finished, kontext,
                     [waechter, versprechen, weiter = std::move(weiter)]() mutable {
                         waechter->deleteLater();
                         QFuture<T> fertig = waechter->future();
                         try {
                             if constexpr (!Fortsetzung::nimmtZukunft<T, F>) {
                                 if (fertig.isCanceled()) {
                                     // Rethrows what the work threw; a plain cancellation is passed on as it
                                     // is.
                                     fertig.waitForFinished();
                                     versprechen->future().cancel();
                                     versprechen->finish();
                                     return;
                                 }
                             }
                             if constexpr (std::is_void_v<Ergebnis>)
                                 Fortsetzung::aufrufen(weiter, fertig);
                             else
                                 versprechen->addResult(Fortsetzung::aufrufen(weiter, fertig));
                         } catch (...) {
                             versprechen->setException(std::current_exception());
                         }
                         versprechen->finish();
                     });
    waechter->setFuture(zukunft);
    if constexpr (Fortsetzung::Zukunft<Ergebnis>::value)
        return versprechen->future().unwrap();
    else
        return versprechen->future();
}

} // namespace Ordavin::ViewModels
