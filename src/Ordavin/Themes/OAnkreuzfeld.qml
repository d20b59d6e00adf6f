import QtQuick
import QtQuick.Controls
import Ordavin

// A check box whose text wraps to the width it is given. Disabled, it still shows whether it is ticked,
// only paler, so an option that does not apply at the moment keeps its state on screen.
CheckBox {
    id: feld

    hoverEnabled: true
    padding: 0
    spacing: 10
    leftInset: 0
    topInset: 0
    rightInset: 0
    bottomInset: 0
    font: feld.textstil.schrift
    opacity: feld.enabled ? 1 : 0.55
    // The text leaves room for the box by its own left padding, so it wraps beside the box.
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding

    indicator: Rectangle {
        objectName: "haken"
        x: feld.leftPadding
        y: feld.topPadding + Math.max(0, Math.min(3, (feld.availableHeight - height) / 2))
        implicitWidth: 20
        implicitHeight: 20
        radius: 4
        color: feld.checked ? Farben.hauptknopfBrush : Farben.karteBrush
        border.width: feld.checked ? 0 : 1
        border.color: feld.hovered && feld.enabled ? Farben.hauptknopfBrush : Farben.randBrush

        OSymbol {
            name: "fa-check"
            klassen: "klein"
            farbe: Farben.hauptknopfTextBrush
            visible: feld.checked
            width: 12
            height: 12
            anchors.centerIn: parent
        }

        // Where the keyboard stands, after Tab; a click draws no frame.
        Rectangle {
            visible: feld.visualFocus
            color: "transparent"
            border.color: Farben.hauptknopfBrush
            border.width: 2
            radius: 6
            anchors.fill: parent
            anchors.margins: -3
        }
    }

    // The theme's text style, read apart from the text item, whose creation the control defers.
    readonly property Stil textstil: Stil {
        typ: "TextBlock"
    }

    contentItem: OText {
        text: feld.text
        wrapMode: Text.Wrap
        leftPadding: feld.indicator.width + feld.spacing
        verticalAlignment: Text.AlignVCenter
    }

    HoverHandler {
        cursorShape: feld.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
