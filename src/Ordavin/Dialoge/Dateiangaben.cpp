/*
 * Formats size and time by the default locale.
 */
#include "Dateiangaben.h"

#include <QLocale>

namespace Ordavin::Dialoge {

QString Dateiangaben::groesse(double bytes) {
    // Counts in steps of 1024: 1536 bytes become "1,5 kB" in German.
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

QString Dateiangaben::geaendert(const QDateTime& zeit) {
    const QLocale ort;
    return ort.toString(zeit.date(), QLocale::ShortFormat) + u' ' +
           ort.toString(zeit.time(), QLocale::ShortFormat);
}

} // namespace Ordavin::Dialoge
