#pragma once

#include <QObject>
#include <QVariant>

namespace Ordavin::Dialoge {

/// Says once that a modal window has closed, with the window's "ergebnis". A child of the window: a
/// window that goes without having closed says nothing.
class Fensterausgang final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void geschlossen(const QVariant& ergebnis);
};

} // namespace Ordavin::Dialoge
