#pragma once

#include "Abstaende.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::Themes {

/// A box shadow: offset, blur radius and spread in device-independent pixels, and its colour.
/// A transparent colour means no shadow.
struct Schatten {
    Q_GADGET
    QML_VALUE_TYPE(schatten)
    Q_PROPERTY(qreal x MEMBER x FINAL)
    Q_PROPERTY(qreal y MEMBER y FINAL)
    Q_PROPERTY(qreal unschaerfe MEMBER unschaerfe FINAL)
    Q_PROPERTY(qreal ausdehnung MEMBER ausdehnung FINAL)
    Q_PROPERTY(QColor farbe MEMBER farbe FINAL)
    Q_PROPERTY(Ordavin::Themes::Abstaende rand READ rand FINAL)

public:
    qreal x = 0;
    qreal y = 0;
    qreal unschaerfe = 0;
    qreal ausdehnung = 0;
    QColor farbe = Qt::transparent;

    /// How far the shadow reaches beyond its box on each side.
    Abstaende rand() const;

    bool operator==(const Schatten&) const = default;
};

} // namespace Ordavin::Themes
