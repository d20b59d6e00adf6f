#pragma once

class QQuickWindow;

namespace Ordavin {

/// Pictures of the first window for a person to look at: with "ORDAVIN_BILDREIHE" naming a folder, the
/// first frame starts a run that chooses each page of the administration window through its page list,
/// in the light and then the dark variant, saves each as "<page>-<variant>.png" there ("fenster-…" for
/// a window without pages), and ends the program with 0, or with 1 when a picture could not be saved or
/// a button outside the scroll areas does not lie wholly inside the window.
class Bildreihe {
public:
    Bildreihe() = delete;

    static void Anschliessen(QQuickWindow& fenster);
};

} // namespace Ordavin
