import QtQuick
import QtQuick.Layouts
import Ordavin

// An expander: a header line with a chevron that opens and closes the content below it. It starts
// collapsed and keeps whichever state the user gave it for as long as it exists. The content is what is
// declared inside it.
ColumnLayout {
    id: bereich

    property string titel
    property bool offen: false
    default property alias inhalt: inhaltsplatz.data

    spacing: 6

    OButton {
        id: kopf

        objectName: "aufklappkopf"
        klassen: "flach"
        text: bereich.titel
        symbol: bereich.offen ? "fa-chevron-down" : "fa-chevron-right"
        leftPadding: 4
        Accessible.role: Accessible.ButtonDropDown
        Layout.fillWidth: true
        onClicked: bereich.offen = !bereich.offen

        // The chevron stands before the title, both at the left edge.
        contentItem: Row {
            spacing: 8

            OSymbol {
                name: kopf.symbol
                klassen: "klein"
                umgebung: kopf.stil
                anchors.verticalCenter: parent.verticalCenter
            }

            OText {
                text: kopf.text
                klassen: "ueberschrift"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    ColumnLayout {
        id: inhaltsplatz

        objectName: "aufklappinhalt"
        visible: bereich.offen
        spacing: 6
        Layout.fillWidth: true
    }
}
