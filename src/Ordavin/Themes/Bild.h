#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::Themes {

/// An item that paints a picture (a page of a preview, a logo) scaled to its width, keeping the
/// picture's aspect: its implicit height follows from the width. Pictures are `QImage`, so that they
/// can be made on any thread.
class Bild : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// A QImage; QML passes it along as a plain value (a view model's list of pages, say).
    Q_PROPERTY(QVariant bild READ bildWert WRITE setBildWert NOTIFY bildChanged FINAL)
    /// Width by height of the picture; 0 without one.
    Q_PROPERTY(double seitenverhaeltnis READ seitenverhaeltnis NOTIFY bildChanged FINAL)

public:
    explicit Bild(QQuickItem* parent = nullptr);

    QImage bild() const { return m_bild; }
    void setBild(const QImage& bild);
    QVariant bildWert() const { return QVariant::fromValue(m_bild); }
    void setBildWert(const QVariant& bild) { setBild(bild.value<QImage>()); }
    double seitenverhaeltnis() const;

    void paint(QPainter* maler) override;

signals:
    void bildChanged();

protected:
    void geometryChange(const QRectF& neu, const QRectF& alt) override;

private:
    void hoeheAnpassen();

    QImage m_bild;
};

} // namespace Ordavin::Themes
