import QtQuick
import Ordavin

// The frame of the theme's text boxes: the corner radius of the "TextBox" style, a red frame with the
// class "fehler", the accent colour while the box has the keyboard.
Rectangle {
    id: rahmen

    property Stil stil: null
    property bool fokus: false

    implicitWidth: 120
    implicitHeight: 36
    radius: rahmen.stil ? rahmen.stil.eckenradius.obenLinks : 8
    color: Farben.karteBrush
    border.width: rahmen.fokus ? 2 : 1
    border.color: rahmen.stil && rahmen.stil.randfarbe.a > 0 ? rahmen.stil.randfarbe
                                                               : (rahmen.fokus ? Farben.hauptknopfBrush
                                                                               : Farben.randBrush)
}
