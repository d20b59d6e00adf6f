#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::Themes {

/// Four sides in device-independent pixels: a padding, a margin or a border thickness.
struct Abstaende {
    Q_GADGET
    QML_VALUE_TYPE(abstaende)
    Q_PROPERTY(qreal links MEMBER links FINAL)
    Q_PROPERTY(qreal oben MEMBER oben FINAL)
    Q_PROPERTY(qreal rechts MEMBER rechts FINAL)
    Q_PROPERTY(qreal unten MEMBER unten FINAL)

public:
    qreal links = 0;
    qreal oben = 0;
    qreal rechts = 0;
    qreal unten = 0;

    bool operator==(const Abstaende&) const = default;
};

/// The four corner radii of a box, clockwise from the top left.
struct Ecken {
    Q_GADGET
    QML_VALUE_TYPE(ecken)
    Q_PROPERTY(qreal obenLinks MEMBER obenLinks FINAL)
    Q_PROPERTY(qreal obenRechts MEMBER obenRechts FINAL)
    Q_PROPERTY(qreal untenRechts MEMBER untenRechts FINAL)
    Q_PROPERTY(qreal untenLinks MEMBER untenLinks FINAL)

public:
    qreal obenLinks = 0;
    qreal obenRechts = 0;
    qreal untenRechts = 0;
    qreal untenLinks = 0;

    bool operator==(const Ecken&) const = default;
};

} // namespace Ordavin::Themes
