import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// One line of the prescription: the caution mark, the name with its role and the formula it came from,
// the amount, the unit, a note and the remove button. The columns keep their widths whatever the name.
OKasten {
    id: zeile

    required property PositionViewModel eintrag

    klassen: "positionszeile"

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Item {
            Layout.preferredWidth: 18
            Layout.minimumWidth: 18
            Layout.maximumWidth: 18
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignVCenter

            OSymbol {
                id: cave

                objectName: "cave"
                name: "fa-triangle-exclamation"
                klassen: "klein"
                farbe: Farben.gelbBrush
                visible: zeile.eintrag.warnung
                anchors.centerIn: parent

                HoverHandler {
                    id: caveZeiger
                }

                ToolTip.visible: caveZeiger.hovered
                ToolTip.text: "Cave: Hinweis der Bibliothek beachten"
            }
        }

        Column {
            spacing: 1
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter

            Row {
                spacing: 6
                width: parent.width

                OText {
                    id: name

                    objectName: "name"
                    text: zeile.eintrag.name
                    font.weight: 500
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    width: Math.min(implicitWidth,
                                    parent.width - (rolle.visible ? rolle.width + parent.spacing : 0))
                    anchors.verticalCenter: parent.verticalCenter
                }

                OChip {
                    id: rolle

                    objectName: "rolle"
                    text: zeile.eintrag.rolle
                    visible: zeile.eintrag.hatRolle
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 0
                    bottomPadding: 0
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            OText {
                objectName: "rezeptur"
                text: "aus " + zeile.eintrag.rezeptur
                klassen: "leise klein"
                visible: zeile.eintrag.ausRezeptur
                elide: Text.ElideRight
                width: parent.width
            }
        }

        OTextfeld {
            objectName: "menge"
            text: zeile.eintrag.mengeText
            klassen: zeile.eintrag.mengeFehlerhaft ? "fehler" : ""
            horizontalAlignment: TextInput.AlignRight
            Layout.preferredWidth: 86
            Layout.minimumWidth: 86
            Layout.maximumWidth: 86
            Layout.alignment: Qt.AlignVCenter
            onTextEdited: zeile.eintrag.mengeText = text
        }

        OText {
            objectName: "einheit"
            text: zeile.eintrag.einheit
            elide: Text.ElideRight
            Layout.preferredWidth: 40
            Layout.minimumWidth: 40
            Layout.maximumWidth: 40
            Layout.alignment: Qt.AlignVCenter
        }

        OTextfeld {
            objectName: "hinweis"
            text: zeile.eintrag.hinweis
            platzhalter: "Hinweis"
            Layout.preferredWidth: 190
            Layout.minimumWidth: 190
            Layout.maximumWidth: 190
            Layout.alignment: Qt.AlignVCenter
            onTextEdited: zeile.eintrag.hinweis = text
        }

        OButton {
            objectName: "entfernen"
            klassen: "flach"
            symbol: "fa-trash-can"
            Accessible.name: "Aus dem Rezept entfernen"
            ToolTip.visible: hovered
            ToolTip.text: "Aus dem Rezept entfernen"
            Layout.alignment: Qt.AlignVCenter
            onClicked: zeile.eintrag.entfernenCommand.execute()
        }
    }
}
