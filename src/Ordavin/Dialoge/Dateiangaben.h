#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::Dialoge {

/// The size and the time of change of a file as the program's own picker shows them, in the default
/// locale, which the program sets to German at start ("1,5 kB", "18.12.26 09:30").
class Dateiangaben : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString groesse(double bytes);
    Q_INVOKABLE static QString geaendert(const QDateTime& zeit);
};

} // namespace Ordavin::Dialoge
