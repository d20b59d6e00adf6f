import QtQuick
import QtQuick.Layouts
import Ordavin

// One hit of the library search: the kind's icon, title and subtitle, and the chips for a caution and
// the kind.
RowLayout {
    id: zeile

    required property TrefferViewModel eintrag

    spacing: 10

    OSymbol {
        objectName: "symbol"
        name: zeile.eintrag ? zeile.eintrag.symbol : ""
        klassen: "leise"
        Layout.alignment: Qt.AlignVCenter
    }

    ColumnLayout {
        spacing: 1
        Layout.fillWidth: true
        Layout.minimumWidth: 0

        OText {
            objectName: "titel"
            text: zeile.eintrag ? zeile.eintrag.titel : ""
            font.weight: 500
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        OText {
            objectName: "untertitel"
            text: zeile.eintrag ? zeile.eintrag.untertitel : ""
            klassen: "leise klein"
            visible: zeile.eintrag !== null && zeile.eintrag.hatUntertitel
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }

    Row {
        spacing: 6
        Layout.alignment: Qt.AlignVCenter

        OChip {
            objectName: "cave"
            ton: "gelb"
            symbol: "fa-triangle-exclamation"
            text: "Cave"
            visible: zeile.eintrag !== null && zeile.eintrag.warnung
        }

        OChip {
            objectName: "art"
            text: zeile.eintrag ? zeile.eintrag.art : ""
        }
    }
}
