import QtQuick
import QtQuick.Layouts
import Ordavin

// The content of a hint or error card: a small icon at the top left and the wrapped text beside it,
// both in the card's colour.
RowLayout {
    id: zeile

    property string symbol
    property color farbe
    property string text

    spacing: 10

    OSymbol {
        name: zeile.symbol
        klassen: "klein"
        farbe: zeile.farbe
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
    }

    OText {
        text: zeile.text
        klassen: "klein"
        color: zeile.farbe
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
