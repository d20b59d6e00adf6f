import QtQuick
import QtQuick.Controls
import Ordavin

// A round colour swatch, 26 × 26, filled with `farbe` and ringed with the theme's border colour; its
// tooltip is the colour's `name`. Keyboard focus shows as a ring around it.
AbstractButton {
    id: feld

    property color farbe
    property string name

    implicitWidth: 26
    implicitHeight: 26
    padding: 0
    hoverEnabled: true
    Accessible.name: feld.name
    ToolTip.text: feld.name
    ToolTip.visible: feld.hovered && feld.name !== ""
    ToolTip.delay: 300

    background: Rectangle {
        color: feld.farbe
        border.color: feld.hovered ? Farben.tinte2Brush : Farben.randBrush
        border.width: 1
        radius: 13

        Rectangle {
            objectName: "fokusrahmen"
            visible: feld.visualFocus
            color: "transparent"
            border.color: Farben.hauptknopfBrush
            border.width: 2
            radius: 16
            anchors.fill: parent
            anchors.margins: -3
        }
    }

    contentItem: Item {
    }

    // Enter chooses the colour that has the keyboard, as Space does (as every button of the program).
    Keys.onShortcutOverride: (taste) => taste.accepted = taste.key === Qt.Key_Return || taste.key === Qt.Key_Enter
    Keys.onReturnPressed: (taste) => {
        if (!taste.isAutoRepeat)
            feld.clicked();
    }
    Keys.onEnterPressed: (taste) => {
        if (!taste.isAutoRepeat)
            feld.clicked();
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
