#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// What a number field decides: how its format reads ("0", "0.#", "0.## pt", "0.# mm": digits after the
/// point, "0" always shown and "#" only when needed, then the unit), what a typed text is worth, and where
/// a step goes; every number it hands out lies within `minimum` and `maximum`. The field only shows.
class ZahlfeldViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY minimumChanged FINAL)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum NOTIFY maximumChanged FINAL)
    Q_PROPERTY(double schritt READ schritt WRITE setSchritt NOTIFY schrittChanged FINAL)
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY formatChanged FINAL)
    /// The digits after the point, and how many of them always show.
    Q_PROPERTY(int stellen READ stellen NOTIFY formatChanged FINAL)
    Q_PROPERTY(int pflichtstellen READ pflichtstellen NOTIFY formatChanged FINAL)
    /// What follows the pattern, blank included: " pt" of "0.## pt".
    Q_PROPERTY(QString einheit READ einheit NOTIFY formatChanged FINAL)

public:
    using QObject::QObject;

    double minimum() const { return m_minimum; }
    void setMinimum(double wert);
    double maximum() const { return m_maximum; }
    void setMaximum(double wert);
    double schritt() const { return m_schritt; }
    void setSchritt(double wert);
    const QString& format() const { return m_format; }
    void setFormat(const QString& wert);
    int stellen() const;
    int pflichtstellen() const;
    QString einheit() const;

    /// True when the text holds nothing but the unit and blanks: the field then holds no value.
    Q_INVOKABLE bool leer(const QString& text) const;
    /// The number of a typed text, kept within the range; undefined for what is no number (yet): "-",
    /// ",", "1a", a separator where the format has no decimals, a sign where the range has no negatives.
    Q_INVOKABLE QVariant gelesen(const QString& text) const;
    /// One step up (`richtung` 1) or down (-1) from `wert`, rounded to the format's digits and kept
    /// within the range; from no value the first step up gives the minimum.
    Q_INVOKABLE double geschritten(const QVariant& wert, int richtung) const;

    /// Within the range.
    double begrenzt(double zahl) const;

signals:
    void minimumChanged();
    void maximumChanged();
    void schrittChanged();
    void formatChanged();

private:
    /// "##" of "0.## pt".
    QString nachkommamuster() const;
    QString ohneEinheit(const QString& text) const;

    double m_minimum = 0;
    double m_maximum = 1e9;
    double m_schritt = 1;
    QString m_format = QStringLiteral("0");
};

} // namespace Ordavin::ViewModels
