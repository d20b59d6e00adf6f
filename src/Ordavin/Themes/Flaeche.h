#pragma once

#include "Abstaende.h"
#include "Schatten.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::Themes {

/// A box with a radius per corner, a border per side and a box shadow: what Rectangle cannot draw.
/// The shadow falls outside the box, so the item reaches beyond the box by the shadow's `rand`; controls
/// give it negative insets of that size.
class Flaeche : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor farbe READ farbe WRITE setFarbe NOTIFY geaendert FINAL)
    Q_PROPERTY(QColor randfarbe READ randfarbe WRITE setRandfarbe NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Abstaende rand READ rand WRITE setRand NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Ecken ecken READ ecken WRITE setEcken NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Schatten schatten READ schatten WRITE setSchatten NOTIFY geaendert FINAL)

public:
    explicit Flaeche(QQuickItem* parent = nullptr);

    QColor farbe() const { return m_farbe; }
    void setFarbe(const QColor& farbe);
    QColor randfarbe() const { return m_randfarbe; }
    void setRandfarbe(const QColor& randfarbe);
    Abstaende rand() const { return m_rand; }
    void setRand(const Abstaende& rand);
    Ecken ecken() const { return m_ecken; }
    void setEcken(const Ecken& ecken);
    Schatten schatten() const { return m_schatten; }
    void setSchatten(const Schatten& schatten);

    void paint(QPainter* maler) override;

signals:
    void geaendert();

private:
    template <typename T> void setzen(T& feld, const T& wert);

    QColor m_farbe = Qt::transparent;
    QColor m_randfarbe = Qt::transparent;
    Abstaende m_rand;
    Ecken m_ecken;
    Schatten m_schatten;
};

} // namespace Ordavin::Themes
