#pragma once

#include <QRect>
#include <QSize>

class QQuickWindow;

namespace Ordavin {

/// Fits a top-level window into the working area of its screen before it shows: a window larger than
/// the area takes the area's size less room for the frame, its minimum shrinks with it, and it stands in
/// the middle of the area. So a small screen (1366 × 768) shows every window whole.
class Bildschirmplatz {
public:
    Bildschirmplatz() = delete;

    /// Room that the window manager's frame and title bar take around the window's content.
    static constexpr QSize Rahmen{16, 40};

    struct Masse {
        QSize Groesse;
        QSize Minimum;
        bool operator==(const Masse&) const = default;
    };

    /// The sizes of a window with these sizes on a working area of this size.
    static Masse Angepasst(Masse jetzt, QSize arbeitsbereich);

    static void Einpassen(QQuickWindow& fenster);

    /// Where a window of this size that would like to stand at `wunsch` stands so that it and its frame
    /// lie in the working area; a window taller or wider than the area keeps its title bar and left
    /// edge on the screen.
    static QPoint Innerhalb(QPoint wunsch, QSize groesse, QRect arbeitsbereich);

    /// Moves a shown window back into the working area of its screen when it or its frame sticks out.
    static void Halten(QQuickWindow& fenster);
};

} // namespace Ordavin
