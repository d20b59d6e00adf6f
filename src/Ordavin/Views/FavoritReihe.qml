import QtQuick
import QtQuick.Layouts
import Ordavin

// A favourite on the master-data page: its name with the mark of one to check, its content on at most
// two lines, and the buttons.
OKasten {
    id: reihe

    required property StammdatenSeiteViewModel vm
    required property FavoritZeile eintrag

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
                    objectName: "bezeichnung"
                    text: reihe.eintrag ? reihe.eintrag.bezeichnung : ""
                    // Medium weight at the theme's size and family; the text's own font is not bound then.
                    font.family: stil.schriftfamilie
                    font.pointSize: stil.schrift.pointSize
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    Layout.maximumWidth: implicitWidth
                    Layout.fillWidth: true
                }

                OChip {
                    objectName: "pruefen"
                    ton: "gelb"
                    symbol: "fa-triangle-exclamation"
                    text: "bitte prüfen"
                    visible: reihe.eintrag !== null && reihe.eintrag.mussGeprueftWerden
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
                objectName: "inhalt"
                text: reihe.eintrag ? reihe.eintrag.inhalt : ""
                klassen: "leise klein"
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Row {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter

            Zeilenknopf {
                objectName: "umbenennen"
                symbol: "fa-pen-to-square"
                tipp: "Umbenennen"
                befehl: reihe.vm ? reihe.vm.favoritUmbenennenCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "loeschen"
                symbol: "fa-trash-can"
                tipp: "Löschen"
                befehl: reihe.vm ? reihe.vm.favoritLoeschenCommand : null
                zeile: reihe.eintrag
            }
        }
    }
}
