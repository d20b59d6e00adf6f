#pragma once

#include "Fortsetzung.h"

#include <QFuture>
#include <QObject>
#include <type_traits>
#include <utility>

class QEvent;

namespace Ordavin::ViewModels {

/// One event posted to the thread of an object: it says when it has arrived there. It goes with that
/// object, unheard, when the object goes first.
class Bote final : public QObject {
    Q_OBJECT

public:
    /// Lives on the thread of `kontext`, also when made on another thread.
    explicit Bote(QObject* kontext);

    /// Posts the event, with this priority among the events waiting there.
    void Losschicken(Qt::EventPriority prioritaet);

    bool event(QEvent* ereignis) override;

signals:
    void angekommen();

private:
    QMetaObject::Connection m_mitKontext;
};

/// Runs `weiter` on the thread of `kontext` once the events posted there before it with at least this
/// priority have been handled, as a queued call does, from whichever thread asks. The future ends with
/// what `weiter` returned (a returned future when that one ends) or threw; cancelled, without `weiter`,
/// when `kontext` goes first.
template <typename F> auto Eingereiht(QObject* kontext, Qt::EventPriority prioritaet, F weiter) {
    auto* bote = new Bote(kontext);
    // The continuation is in place before the event leaves: a quick thread at the other end would
    // otherwise let it run here, on the asking thread.
    auto zukunft = QtFuture::connect(bote, &Bote::angekommen).then(std::move(weiter));
    bote->Losschicken(prioritaet);
    if constexpr (Fortsetzung::Zukunft<std::invoke_result_t<F&>>::value)
        return zukunft.unwrap();
    else
        return zukunft;
}

} // namespace Ordavin::ViewModels
