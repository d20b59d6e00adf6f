#pragma once

class QQuickWindow;

namespace Ordavin {

/// Measures the time from process start to the first drawn window: with "ORDAVIN_STARTMESSUNG" naming
/// a file, the first window's first frame writes the milliseconds there and ends the program with 0.
/// A prescription editor writes a second line, the milliseconds until its loading has ended, and ends
/// the program then.
class Startmessung {
public:
    Startmessung() = delete;

    static void Anschliessen(QQuickWindow& fenster);
};

} // namespace Ordavin
