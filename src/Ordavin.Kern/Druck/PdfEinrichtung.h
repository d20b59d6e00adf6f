#pragma once

#include <QStringList>

namespace Ordavin::Kern::Druck {

/// The process-wide set-up of document drawing, made once before the first document is composed, and
/// the fallback families every prescription page gets.
class PdfEinrichtung {
public:
    /// Makes the set-up once; later calls, from any thread, return at once.
    static void Einrichten();
    static bool IstEingerichtet();
    /// "Arial", "Helvetica", "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "Segoe UI Symbol",
    /// "Arial Unicode MS", "Lato".
    static const QStringList& Ersatzschriften();
};

} // namespace Ordavin::Kern::Druck
