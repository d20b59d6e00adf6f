import QtQuick
import QtQuick.Layouts
import Ordavin

// A practitioner on the master-data page: name and the default's chip, the first practice line, the
// mail state, and the buttons.
OKasten {
    id: reihe

    required property StammdatenSeiteViewModel vm
    required property BehandlerZeile eintrag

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
                    objectName: "vorgabe"
                    ton: "marke"
                    text: "Vorgabe im neuen Rezept"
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
                objectName: "praxis"
                text: reihe.eintrag ? reihe.eintrag.praxis : ""
                klassen: "leise klein"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Row {
            spacing: 6
            Layout.alignment: Qt.AlignVCenter

            OSymbol {
                objectName: "mitMail"
                name: "fa-envelope"
                klassen: "klein"
                farbe: Farben.gruenBrush
                visible: reihe.eintrag !== null && reihe.eintrag.mitMail
                anchors.verticalCenter: parent.verticalCenter
            }

            OSymbol {
                objectName: "ohneMail"
                name: "fa-envelope"
                klassen: "klein leise"
                visible: reihe.eintrag !== null && !reihe.eintrag.mitMail
                anchors.verticalCenter: parent.verticalCenter
            }

            OText {
                objectName: "mail"
                text: reihe.eintrag ? reihe.eintrag.mail : ""
                klassen: "klein"
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Row {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter

            Zeilenknopf {
                objectName: "bearbeiten"
                symbol: "fa-pen-to-square"
                tipp: "Bearbeiten"
                befehl: reihe.vm ? reihe.vm.behandlerBearbeitenCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "alsStandard"
                symbol: "fa-star"
                tipp: "Im neuen Rezept vorschlagen"
                visible: reihe.eintrag !== null && !reihe.eintrag.standard
                befehl: reihe.vm ? reihe.vm.behandlerAlsStandardCommand : null
                zeile: reihe.eintrag
            }

            Zeilenknopf {
                objectName: "loeschen"
                symbol: "fa-trash-can"
                tipp: "Löschen"
                befehl: reihe.vm ? reihe.vm.behandlerLoeschenCommand : null
                zeile: reihe.eintrag
            }
        }
    }
}
