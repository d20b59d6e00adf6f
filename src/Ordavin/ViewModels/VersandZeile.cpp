#include "VersandZeile.h"

#include <QDateTime>

namespace Ordavin::ViewModels {

QString VersandZeile::zeit() const {
    const auto millisekunden =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_eintrag.Zeit.time_since_epoch()).count();
    // Digits only, so the format reads the same whatever the machine's language.
    return QDateTime::fromMSecsSinceEpoch(millisekunden, Qt::UTC)
               .toLocalTime()
               .toString(QStringLiteral("dd.MM.yyyy, HH:mm")) +
           QStringLiteral(" Uhr");
}

} // namespace Ordavin::ViewModels
