pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// One tab of the master-data page: the new-entry button with its explanation (or the explanation
// alone), and in the space below either the list's rows or, while it is empty, its placeholder.
Item {
    id: reiter

    property Befehl neuBefehl: null
    property string neuText
    property string neuName
    required property string erklaerung
    required property string leerSymbol
    required property string leerText
    required property bool leer
    // The list: a Repeater over the page model's rows.
    default property alias zeilen: spalte.data

    Fokusfolger {
        bereich: rollbereich
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.topMargin: 4
        anchors.rightMargin: 8
        anchors.bottomMargin: 4
        spacing: 0

        RowLayout {
            visible: reiter.neuBefehl !== null
            spacing: 10
            Layout.fillWidth: true
            Layout.bottomMargin: 10

            OButton {
                objectName: reiter.neuName
                symbol: "fa-plus"
                text: reiter.neuText
                enabled: reiter.neuBefehl !== null && reiter.neuBefehl.canExecute
                onClicked: reiter.neuBefehl.execute()
            }

            OText {
                objectName: "erklaerung"
                text: reiter.erklaerung
                klassen: "leise klein"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            }
        }

        OText {
            objectName: "erklaerungAllein"
            visible: reiter.neuBefehl === null
            text: reiter.erklaerung
            klassen: "leise klein"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 12
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            OLeer {
                objectName: "platzhalter"
                visible: reiter.leer
                symbol: reiter.leerSymbol
                text: reiter.leerText
                textklassen: "leise klein"
                anchors.centerIn: parent
            }

            ScrollView {
                id: rollbereich

                objectName: "rollbereich"
                visible: !reiter.leer
                anchors.fill: parent
                contentWidth: availableWidth
                contentHeight: spalte.implicitHeight

                Column {
                    id: spalte

                    objectName: "zeilen"
                    width: rollbereich.availableWidth
                }
            }
        }
    }
}
