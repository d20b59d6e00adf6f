pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page "Versand": the newest mails that carried prescriptions, newest first, under a header with the
// reload button and an optional notice; a note stands in the card while there are none.
Item {
    id: seite

    required property VersandSeiteViewModel vm

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
            klassen: "kopf"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Column {
                    spacing: 2
                    Layout.fillWidth: true

                    OText {
                        objectName: "seitentitel"
                        text: seite.vm.titel
                        klassen: "seitentitel"
                    }

                    OText {
                        objectName: "untertitel"
                        text: seite.vm.untertitel
                        klassen: "leise"
                    }
                }

                OButton {
                    objectName: "neuLaden"
                    klassen: "flach"
                    symbol: "fa-arrows-rotate"
                    enabled: seite.vm.aktualisierenCommand.canExecute
                    Accessible.name: "Neu laden"
                    Layout.alignment: Qt.AlignVCenter
                    ToolTip.visible: hovered
                    ToolTip.text: "Neu laden"
                    ToolTip.delay: 400
                    onClicked: seite.vm.aktualisierenCommand.execute()
                }
            }
        }

        OKasten {
            objectName: "warnung"
            klassen: "warnung"
            visible: seite.vm.hatMeldung
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.rightMargin: 20

            OText {
                objectName: "meldung"
                text: seite.vm.meldung
                color: Farben.gelbBrush
                wrapMode: Text.Wrap
                anchors.left: parent.left
                anchors.right: parent.right
            }
        }

        OKarte {
            objectName: "karte"
            // Set one by one: the card's style sets its own, which a plain `padding` would not override.
            leftPadding: 8
            topPadding: 8
            rightPadding: 8
            bottomPadding: 8
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20

            Item {
                anchors.fill: parent

                OLeer {
                    objectName: "leer"
                    visible: seite.vm.leer
                    symbol: "fa-paper-plane"
                    text: "Noch keine E-Mails. Rezepte gehen über „Senden\u00a0…“ im Rezeptfenster an die Apotheke."
                    textklassen: "leise klein"
                    anchors.centerIn: parent
                }

                ListView {
                    id: liste

                    objectName: "eintraege"
                    anchors.fill: parent
                    model: seite.vm.eintraege
                    spacing: 0
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    ScrollBar.vertical: ScrollBar {}

                    delegate: VersandReihe {
                        width: ListView.view.width
                    }
                }
            }
        }
    }
}
