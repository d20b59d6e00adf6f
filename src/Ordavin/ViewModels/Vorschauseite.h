#pragma once

#include <QImage>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// One page of a preview as a picture. A `QImage`, so that it can be made on the thread pool.
class Vorschauseite : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    /// The picture as a plain value, for the theme's `Bild`.
    Q_PROPERTY(QVariant bild READ bildWert CONSTANT FINAL)

public:
    explicit Vorschauseite(QImage bild) : m_bild(std::move(bild)) {}

    const QImage& Bild() const { return m_bild; }
    QVariant bildWert() const { return QVariant::fromValue(m_bild); }

private:
    const QImage m_bild;
};

} // namespace Ordavin::ViewModels
