import QtQuick
import QtQuick.Controls
import Ordavin

// The flyout of a button (`knopf`): it opens below the button with its right edge on the button's right
// edge, takes the keyboard while open and closes on Escape or a press outside the button. Pressing the
// button while it is open is the button's own business (it usually closes it).
Popup {
    id: klappfenster

    required property Item knopf

    parent: knopf
    x: knopf.width - width
    y: knopf.height + 4
    margins: 8
    padding: 6
    focus: true
    // The flags are single bits, so their sum is their union; the QML compiler takes a sum, not `|`.
    closePolicy: Popup.CloseOnEscape + Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: Farben.karteBrush
        border.color: Farben.randBrush
        radius: 8
    }
}
