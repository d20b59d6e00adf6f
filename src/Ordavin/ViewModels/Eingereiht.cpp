#include "Eingereiht.h"

#include <QCoreApplication>
#include <QEvent>

namespace Ordavin::ViewModels {

Bote::Bote(QObject* kontext) {
    // A child must be made on its parent's thread; the messenger goes with `kontext` all the same.
    m_mitKontext = QObject::connect(kontext, &QObject::destroyed, this, [this] { delete this; });
    moveToThread(kontext->thread());
}

void Bote::Losschicken(Qt::EventPriority prioritaet) {
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), prioritaet);
}

bool Bote::event(QEvent* ereignis) {
    if (ereignis->type() != QEvent::User)
        return QObject::event(ereignis);
    // Arrived: what runs now may outlive `kontext`, and the messenger goes by itself.
    QObject::disconnect(m_mitKontext);
    emit angekommen();
    deleteLater();
    return true;
}

} // namespace Ordavin::ViewModels
