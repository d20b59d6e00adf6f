import QtQuick
import QtQuick.Layouts
import Ordavin

// The outcome of an action in one line: a green check when it went well, else a red warning, and the
// message beside it. The line shows only while there is a message.
GridLayout {
    id: zeile

    property bool gut
    property string text

    columns: 2
    columnSpacing: 6

    OSymbol {
        objectName: "gut"
        name: "fa-circle-check"
        klassen: "klein"
        farbe: Farben.gruenBrush
        visible: zeile.gut
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        Layout.row: 0
        Layout.column: 0
    }

    OSymbol {
        objectName: "schlecht"
        name: "fa-triangle-exclamation"
        klassen: "klein"
        farbe: Farben.rotBrush
        visible: !zeile.gut
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        Layout.row: 0
        Layout.column: 0
    }

    OText {
        objectName: "meldung"
        text: zeile.text
        klassen: "klein"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.row: 0
        Layout.column: 1
    }
}
