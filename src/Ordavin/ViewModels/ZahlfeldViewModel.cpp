/*
 * Splits the format into decimals and unit, reads typed text by those rules, and computes steps.
 * The decimals pattern is worked out anew from the format on each call, so nothing has to be kept
 * in step when the format changes. Numbers leave through `begrenzt`.
 */
#include "ZahlfeldViewModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace Ordavin::ViewModels {

// The signal is sent only on a real change. The setters do not compare the two limits, so they may
// be set in either order.
void ZahlfeldViewModel::setMinimum(double wert) {
    if (m_minimum != wert) {
        m_minimum = wert;
        emit minimumChanged();
    }
}

void ZahlfeldViewModel::setMaximum(double wert) {
    if (m_maximum != wert) {
        m_maximum = wert;
        emit maximumChanged();
    }
}

void ZahlfeldViewModel::setSchritt(double wert) {
    if (m_schritt != wert) {
        m_schritt = wert;
        emit schrittChanged();
    }
}

void ZahlfeldViewModel::setFormat(const QString& wert) {
    if (m_format != wert) {
        m_format = wert;
        emit formatChanged();
    }
}

// "0.0# mm" gives "0#"; a format that does not start with "0." has no decimals.
QString ZahlfeldViewModel::nachkommamuster() const {
    if (m_format.size() < 2 || m_format[0] != u'0' || m_format[1] != u'.')
        return {};
    qsizetype ende = 2;
    while (ende < m_format.size() && (m_format[ende] == u'0' || m_format[ende] == u'#'))
        ++ende;
    return m_format.mid(2, ende - 2);
}

int ZahlfeldViewModel::stellen() const {
    return static_cast<int>(nachkommamuster().size());
}

int ZahlfeldViewModel::pflichtstellen() const {
    return static_cast<int>(nachkommamuster().count(u'0'));
}

QString ZahlfeldViewModel::einheit() const {
    const auto n = stellen();
    // Skips "0." and the digits, or just the "0": "0.## pt" has n = 2, so the unit starts at index
    // 4.
    return m_format.mid(n > 0 ? n + 2 : 1);
}

QString ZahlfeldViewModel::ohneEinheit(const QString& text) const {
    auto rein = text.trimmed();
    const auto einheit = this->einheit().trimmed();
    // "12 pt" and "12pt" both become "12".
    if (!einheit.isEmpty() && rein.endsWith(einheit))
        rein = rein.left(rein.size() - einheit.size()).trimmed();
    return rein;
}

bool ZahlfeldViewModel::leer(const QString& text) const {
    return ohneEinheit(text).isEmpty();
}

QVariant ZahlfeldViewModel::gelesen(const QString& text) const {
    const auto rein = ohneEinheit(text);
    // Digits with at most one decimal separator (only where the format has decimals) and a sign in front
    // where negative numbers are allowed.
    int ziffern = 0;
    int trenner = 0;
    std::string zahl;
    for (qsizetype i = 0; i < rein.size(); ++i) {
        const auto zeichen = rein[i];
        if (zeichen >= u'0' && zeichen <= u'9') {
            ++ziffern;
            zahl += static_cast<char>(zeichen.unicode());
        } else if ((zeichen == u',' || zeichen == u'.') && stellen() > 0 && trenner == 0) {
            ++trenner;
            zahl += '.';
        } else if (zeichen == u'-' && i == 0 && m_minimum < 0) {
            zahl += '-';
        } else {
            return {};
        }
    }
    if (ziffern == 0)
        return {};
    double wert = 0;
    const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    // A number too large for a double is undefined, not cut to the maximum.
    if (fehler != std::errc() || ende != zahl.data() + zahl.size())
        return {};
    return begrenzt(wert);
}

double ZahlfeldViewModel::geschritten(const QVariant& wert, int richtung) const {
    const bool ohneWert = !wert.isValid() || wert.isNull();
    // Without a value the start lies one step behind the minimum, so a step in either direction
    // lands on the minimum.
    const double basis = ohneWert ? m_minimum - richtung * m_schritt : wert.toDouble();
    const double faktor = std::pow(10.0, stellen());
    // Halves round up, as a person reads them: 2.5 steps to 3, -2.5 to -2.
    const double skaliert = (basis + richtung * m_schritt) * faktor;
    // With one decimal, 1.25 plus 0.5 gives 17.5, then 18, then 1.8.
    double gerundet = std::floor(skaliert);
    if (skaliert - gerundet >= 0.5)
        gerundet += 1;
    return begrenzt(gerundet / faktor);
}

double ZahlfeldViewModel::begrenzt(double zahl) const {
    // If the minimum exceeds the maximum, the maximum wins.
    return std::min(m_maximum, std::max(m_minimum, zahl));
}

} // namespace Ordavin::ViewModels
