import QtQuick
import QtQuick.Layouts
import Ordavin

// A page that is not there yet: its header and a card that says so.
Item {
    id: seite

    required property BaustelleSeiteViewModel vm

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            Column {
                spacing: 2

                OText {
                    objectName: "seitentitel"
                    text: seite.vm ? seite.vm.titel : ""
                    klassen: "seitentitel"
                }

                OText {
                    text: seite.vm ? seite.vm.untertitel : ""
                    klassen: "leise"
                }
            }
        }

        OKarte {
            leftPadding: 24
            topPadding: 24
            rightPadding: 24
            bottomPadding: 24
            // Set one by one: the card's style sets its own, which a plain `margins` would not override.
            Layout.leftMargin: 20
            Layout.topMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignTop

            Row {
                spacing: 14

                OSymbol {
                    name: "fa-pen-to-square"
                    klassen: "marke"
                    y: 2
                }

                OText {
                    text: seite.vm ? seite.vm.text : ""
                    wrapMode: Text.Wrap
                    width: Math.min(implicitWidth, 540)
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
