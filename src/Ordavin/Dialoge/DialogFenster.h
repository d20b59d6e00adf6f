#pragma once

#include <QMetaObject>
#include <QUrl>
#include <utility>
#include <vector>

class QQmlEngine;
class QQuickWindow;

namespace Ordavin::ViewModels {
class DialogViewModel;
}

namespace Ordavin::Dialoge {

/// The window of a dialog view model: it picks the view by the view model's exact type, sizes itself
/// from the view model, and closes when the view model asks, or through its frame only while the view
/// model allows it.
class DialogFenster {
public:
    /// Which view shows which view model type; a derived type matches no row.
    using Ansichten = std::vector<std::pair<const QMetaObject*, QUrl>>;

    /// The dialogs of the program.
    static const Ansichten& Programmansichten();

    /// The window, not shown yet. Throws std::invalid_argument "Keine Ansicht für <Typ>" when no view
    /// exists for the view model's type.
    static QQuickWindow* Erstellen(QQmlEngine& engine, ViewModels::DialogViewModel& dialog,
                                   const Ansichten& ansichten = Programmansichten());

    /// Keeps the window within the working area of its screen; called when it has opened.
    static void AnBildschirmAnpassen(QQuickWindow& fenster);

    struct Hoehen {
        double Maximum = 0;
        double Hoehe = 0;
        bool operator==(const Hoehen&) const = default;
    };
    /// The heights of a window on a working area of this many device pixels at this scaling. A window
    /// that takes its height from its content keeps its height.
    static Hoehen Angepasst(double arbeitsbereichPixel, double skalierung, Hoehen jetzt, bool festeHoehe);
};

} // namespace Ordavin::Dialoge
