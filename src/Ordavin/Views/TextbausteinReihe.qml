import QtQuick
import QtQuick.Layouts
import Ordavin

// A text block on the master-data page: its text, its group as a chip when it has one, and the buttons.
OKasten {
    id: reihe

    required property StammdatenSeiteViewModel vm
    required property TextbausteinZeile eintrag

    klassen: "positionszeile"

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        OText {
            objectName: "text"
            text: reihe.eintrag ? reihe.eintrag.text : ""
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }

        OChip {
            objectName: "gruppe"
            text: reihe.eintrag ? reihe.eintrag.gruppe : ""
            visible: (reihe.eintrag ? reihe.eintrag.gruppe : "") !== ""
            Layout.alignment: Qt.AlignVCenter
        }

        Row {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter

            Zeilenknopf {
                objectName: "bearbeiten"
                symbol: "fa-pen-to-square"
                tipp: "Bearbeiten"
                befehl: reihe.vm ? reihe.vm.textbausteinBearbeitenCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "loeschen"
                symbol: "fa-trash-can"
                tipp: "Löschen"
                befehl: reihe.vm ? reihe.vm.textbausteinLoeschenCommand : null
                zeile: reihe.eintrag
            }
        }
    }
}
