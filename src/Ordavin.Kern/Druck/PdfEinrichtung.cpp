#include "PdfEinrichtung.h"

#include "Schriftarten.h"

#include <QFont>
#include <atomic>

namespace Ordavin::Kern::Druck {

namespace {
std::atomic<int> eingerichtet{0};
}

void PdfEinrichtung::Einrichten() {
    if (eingerichtet.exchange(1) == 1)
        return;
    // Text drawing already takes every character from the first family that has it, draws a missing
    // glyph as a box instead of failing, accepts unknown family names and uses the system's fonts; what
    // is left is to list those before the first document asks for them.
    Schriftarten::LadeInstallierte();
}

bool PdfEinrichtung::IstEingerichtet() {
    return eingerichtet.load() == 1;
}

const QStringList& PdfEinrichtung::Ersatzschriften() {
    static const QStringList liste{QStringLiteral("Arial"),
                                   QStringLiteral("Helvetica"),
                                   QStringLiteral("Microsoft YaHei"),
                                   QStringLiteral("PingFang SC"),
                                   QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Segoe UI Symbol"),
                                   QStringLiteral("Arial Unicode MS"),
                                   QStringLiteral("Lato")};
    return liste;
}

} // namespace Ordavin::Kern::Druck
