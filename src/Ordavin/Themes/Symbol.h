#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::Themes {

struct Symbolgeometrie;

/// An icon item: fills the named icon's geometry with its colour, the geometry's bounds scaled uniformly
/// into the item and centred. A name that is no icon draws nothing.
class Symbol : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QColor farbe READ farbe WRITE setFarbe NOTIFY farbeChanged FINAL)
    Q_PROPERTY(QRectF zeichenflaeche READ zeichenflaeche NOTIFY zeichenflaecheChanged FINAL)

public:
    explicit Symbol(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor farbe() const { return m_farbe; }
    void setFarbe(const QColor& farbe);
    /// Where the icon's bounds land inside the item; empty when nothing is drawn.
    QRectF zeichenflaeche() const;

    void paint(QPainter* maler) override;

signals:
    void nameChanged();
    void farbeChanged();
    void zeichenflaecheChanged();

protected:
    void geometryChange(const QRectF& neu, const QRectF& alt) override;

private:
    QString m_name;
    QColor m_farbe = Qt::black;
    const Symbolgeometrie* m_geometrie = nullptr;
};

} // namespace Ordavin::Themes
