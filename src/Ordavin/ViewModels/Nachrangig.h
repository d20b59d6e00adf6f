#pragma once

#include "Rueckweg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <memory>

namespace Ordavin::ViewModels {

/// A future that ends on the UI thread once the events waiting there before it, input and painting
/// included, have been handled: a page that yields here is drawn before its work begins.
inline QFuture<void> Nachrangig() {
    class Bote : public QObject {
    public:
        explicit Bote(std::shared_ptr<QPromise<void>> versprechen) : m_versprechen(std::move(versprechen)) {}
        bool event(QEvent* ereignis) override {
            if (ereignis->type() != QEvent::User)
                return QObject::event(ereignis);
            m_versprechen->finish();
            deleteLater();
            return true;
        }

    private:
        std::shared_ptr<QPromise<void>> m_versprechen;
    };
    auto versprechen = std::make_shared<QPromise<void>>();
    versprechen->start();
    auto* bote = new Bote(versprechen);
    bote->moveToThread(Rueckweg()->thread());
    QCoreApplication::postEvent(bote, new QEvent(QEvent::User), Qt::LowEventPriority);
    return versprechen->future();
}

} // namespace Ordavin::ViewModels
