import QtQuick
import QtQuick.Layouts
import Ordavin

// A print layout on the master-data page: its name with the standard's chip, a one-line description,
// and the buttons.
OKasten {
    id: reihe

    required property StammdatenSeiteViewModel vm
    required property DrucklayoutZeile eintrag

    klassen: "positionszeile"

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true

            RowLayout {
                spacing: 8
                Layout.fillWidth: true

                OText {
                    objectName: "name"
                    text: reihe.eintrag ? reihe.eintrag.name : ""
                    // Medium weight at the theme's size and family; the text's own font is not bound then.
                    font.family: stil.schriftfamilie
                    font.pointSize: stil.schrift.pointSize
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    Layout.maximumWidth: implicitWidth
                    Layout.fillWidth: true
                }

                OChip {
                    objectName: "standard"
                    ton: "marke"
                    symbol: "fa-star-solid"
                    text: "Standard für alle Rezepte"
                    visible: reihe.eintrag !== null && reihe.eintrag.standard
                    leftPadding: 6
                    topPadding: 0
                    rightPadding: 6
                    bottomPadding: 0
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            OText {
                objectName: "beschreibung"
                text: reihe.eintrag ? reihe.eintrag.beschreibung : ""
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
                befehl: reihe.vm ? reihe.vm.drucklayoutBearbeitenCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "alsStandard"
                symbol: "fa-star"
                tipp: "Als Standard für alle Rezepte"
                visible: reihe.eintrag !== null && !reihe.eintrag.standard
                befehl: reihe.vm ? reihe.vm.drucklayoutAlsStandardCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "kopieren"
                symbol: "fa-copy"
                tipp: "Kopie anlegen"
                befehl: reihe.vm ? reihe.vm.drucklayoutKopierenCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "loeschen"
                symbol: "fa-trash-can"
                tipp: "Löschen"
                befehl: reihe.vm ? reihe.vm.drucklayoutLoeschenCommand : null
                zeile: reihe.eintrag
            }
        }
    }
}
