#pragma once

#include <QString>
#include <QVariant>
#include <Velmora.Core/Dezimal.h>
#include <cmath>
#include <optional>

namespace Ordavin::ViewModels::OptionaleWerte {

/// An optional decimal as QML reads it: a number, or null while empty.
inline QVariant Zahl(const std::optional<Velmora::Core::Dezimal>& wert) {
    return wert ? QVariant(wert->ToDouble()) : QVariant();
}

/// What a number field hands over: none for null, undefined and what is no finite number.
inline std::optional<Velmora::Core::Dezimal> ZahlAus(const QVariant& wert) {
    bool zahl = false;
    const double d = wert.toDouble(&zahl);
    if (!wert.isValid() || wert.isNull() || !zahl || !std::isfinite(d))
        return std::nullopt;
    return Velmora::Core::Dezimal::FromDouble(d, 15);
}

/// An empty text from a view leaves an absent value absent: a field shows both the same way.
inline std::optional<QString> TextAus(const std::optional<QString>& bisher, const QString& wert) {
    if (!bisher && wert.isEmpty())
        return std::nullopt;
    return wert;
}

} // namespace Ordavin::ViewModels::OptionaleWerte
