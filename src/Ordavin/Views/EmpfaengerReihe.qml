import QtQuick
import QtQuick.Layouts
import Ordavin

// A mail recipient on the master-data page: name, address and note, and the buttons.
OKasten {
    id: reihe

    required property StammdatenSeiteViewModel vm
    required property EmpfaengerZeile eintrag

    klassen: "positionszeile"

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true

            OText {
                objectName: "name"
                text: reihe.eintrag ? reihe.eintrag.name : ""
                // Medium weight at the theme's size and family; the text's own font is not bound then.
                font.family: stil.schriftfamilie
                font.pointSize: stil.schrift.pointSize
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            OText {
                objectName: "details"
                text: reihe.eintrag ? reihe.eintrag.email + " " + reihe.eintrag.hinweis : ""
                klassen: "leise klein"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Row {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter

            Zeilenknopf {
                objectName: "bearbeiten"
                symbol: "fa-pen-to-square"
                tipp: "Bearbeiten"
                befehl: reihe.vm ? reihe.vm.empfaengerBearbeitenCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "loeschen"
                symbol: "fa-trash-can"
                tipp: "Löschen"
                befehl: reihe.vm ? reihe.vm.empfaengerLoeschenCommand : null
                zeile: reihe.eintrag
            }
        }
    }
}
