import QtQuick
import QtQuick.Controls
import Ordavin

// A button of the classes "haupt", "knopf", "flach" or "link", optionally "klein", with an optional icon
// before its text. A checkable button is a toggle button. Enter presses the button that has the keyboard,
// as Space does, before any Enter of the window (a dialog's default button) sees the key.
Button {
    id: knopf

    property string klassen: "knopf"
    property string symbol
    /// False where an Enter must never run the button's action, not even with the keyboard on it.
    property bool mitEnter: true

    readonly property Stil stil: Stil {
        typ: knopf.checkable ? "ToggleButton" : "Button"
        klassen: knopf.klassen
        zeiger: knopf.hovered
        gedrueckt: knopf.down
        gesperrt: !knopf.enabled
        an: knopf.checked
    }

    function istEnter(taste: int, zusatztasten: int): bool {
        return knopf.mitEnter && (taste === Qt.Key_Return || taste === Qt.Key_Enter)
                && (zusatztasten === Qt.NoModifier || zusatztasten === Qt.KeypadModifier);
    }

    hoverEnabled: true
    leftPadding: stil.innenabstand.links
    topPadding: stil.innenabstand.oben
    rightPadding: stil.innenabstand.rechts
    bottomPadding: stil.innenabstand.unten
    leftInset: 0
    topInset: 0
    rightInset: 0
    bottomInset: 0
    spacing: 8
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(stil.mindesthoehe, implicitContentHeight + topPadding + bottomPadding)
    font: stil.schrift
    opacity: stil.deckkraft

    contentItem: Row {
        spacing: knopf.spacing

        OSymbol {
            name: knopf.symbol
            umgebung: knopf.stil
            visible: knopf.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            text: knopf.text
            font: knopf.font
            color: knopf.stil.vordergrund
            visible: knopf.text !== ""
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Flaeche {
        farbe: knopf.stil.hintergrund
        randfarbe: knopf.stil.randfarbe
        rand: knopf.stil.randstaerke
        ecken: knopf.stil.eckenradius

        // Where the keyboard stands, after Tab or a shortcut; a click draws no frame.
        Rectangle {
            objectName: "fokusrahmen"
            visible: knopf.visualFocus
            color: "transparent"
            border.color: Farben.hauptknopfBrush
            border.width: 2
            radius: 6
            anchors.fill: parent
            anchors.margins: -3
        }
    }

    Keys.onShortcutOverride: (taste) => taste.accepted = knopf.istEnter(taste.key, taste.modifiers)
    Keys.onPressed: (taste) => {
        if (!knopf.istEnter(taste.key, taste.modifiers))
            return;
        taste.accepted = true;
        if (taste.isAutoRepeat)
            return;
        if (knopf.checkable) {
            knopf.toggle();
            knopf.toggled();
        }
        knopf.clicked();
    }

    HoverHandler {
        cursorShape: knopf.stil.handzeiger ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
