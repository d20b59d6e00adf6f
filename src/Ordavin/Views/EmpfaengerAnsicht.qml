import QtQuick
import QtQuick.Layouts
import Ordavin

// The recipient dialog: name, address and note of a pharmacy. Enter saves, Escape cancels.
Item {
    id: ansicht

    required property EmpfaengerViewModel vm

    implicitHeight: spalte.implicitHeight

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: ansicht.vm.speichernCommand.execute()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    Component.onCompleted: nameFeld.forceActiveFocus()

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
                text: "Name"
                klassen: "ueberschrift"
            }

            OTextfeld {
                id: nameFeld

                objectName: "NameFeld"
                text: ansicht.vm.name
                platzhalter: "z. B. Linden-Apotheke"
                Layout.fillWidth: true
                onTextEdited: ansicht.vm.name = text
            }

            OText {
                text: "E-Mail-Adresse"
                klassen: "ueberschrift"
                Layout.topMargin: 6
            }

            OTextfeld {
                objectName: "Email"
                text: ansicht.vm.email
                platzhalter: "z. B. rezepte@linden-apotheke.de"
                Layout.fillWidth: true
                onTextEdited: ansicht.vm.email = text
            }

            OText {
                text: "Hinweis (wahlweise)"
                klassen: "ueberschrift"
                Layout.topMargin: 6
            }

            OTextfeld {
                objectName: "Hinweis"
                text: ansicht.vm.hinweis
                platzhalter: "z. B. liefert Granulat"
                Layout.fillWidth: true
                onTextEdited: ansicht.vm.hinweis = text
            }
        }

        Dialogfuss {
            vm: ansicht.vm
            fehlerbreite: 280
            speichernBefehl: ansicht.vm.speichernCommand
            abbrechenBefehl: ansicht.vm.abbrechenCommand
            Layout.fillWidth: true
        }
    }
}
