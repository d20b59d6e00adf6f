import QtQuick
import QtQuick.Layouts
import Ordavin

// The text-block dialog: the text of the intake note on several lines (Enter starts a new line) and an
// optional group. Escape cancels.
Item {
    id: ansicht

    required property TextbausteinViewModel vm

    implicitHeight: spalte.implicitHeight

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    Component.onCompleted: textFeld.fokussieren()

    ColumnLayout {
        id: spalte

        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            OText {
                text: ansicht.vm.titel
                klassen: "seitentitel"
            }
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.margins: 20

            OText {
                text: "Text für den Einnahmehinweis"
                klassen: "ueberschrift"
            }

            OTextbereich {
                id: textFeld

                objectName: "Text"
                text: ansicht.vm.text
                platzhalter: "z. B. 2 x täglich 1 Beutel in 200 ml warmem Wasser lösen"
                Layout.fillWidth: true
                Layout.preferredHeight: 110
                onTextChanged: ansicht.vm.text = text
            }

            OText {
                text: "Gruppe (wahlweise)"
                klassen: "ueberschrift"
                Layout.topMargin: 6
            }

            OTextfeld {
                objectName: "Gruppe"
                text: ansicht.vm.gruppe
                platzhalter: "z. B. Granulat"
                Layout.preferredWidth: 260
                Layout.alignment: Qt.AlignLeft
                onTextEdited: ansicht.vm.gruppe = text
            }
        }

        Dialogfuss {
            vm: ansicht.vm
            fehlerbreite: 320
            speichernBefehl: ansicht.vm.speichernCommand
            abbrechenBefehl: ansicht.vm.abbrechenCommand
            Layout.fillWidth: true
        }
    }
}
