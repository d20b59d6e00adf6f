pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The editor's banners: database, library, the practice system's request and the hints.
ColumnLayout {
    id: banner

    required property RezeptViewModel vm

    objectName: "banner"
    spacing: 8
    // From the view model, not from the banners: a hidden stack hides its banners too.
    visible: banner.vm !== null
             && (banner.vm.hatDatenbankmeldung || banner.vm.hatBibliotheksmeldung
                 || banner.vm.auftragshinweise !== "" || banner.vm.hinweise.length > 0)
    Layout.fillWidth: true
    Layout.leftMargin: 20
    Layout.topMargin: 12
    Layout.rightMargin: 20

    OKasten {
        id: datenbankbanner

        objectName: "datenbankbanner"
        klassen: "warnung"
        visible: banner.vm !== null && banner.vm.hatDatenbankmeldung
        Layout.fillWidth: true

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 10

            OSymbol {
                name: "fa-database"
                farbe: Farben.gelbBrush
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }

            OText {
                objectName: "datenbankmeldung"
                text: banner.vm ? banner.vm.datenbankmeldung : ""
                color: Farben.gelbBrush
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            OButton {
                objectName: "erneutVersuchen"
                klassen: "knopf"
                text: "Erneut versuchen"
                enabled: banner.vm !== null && banner.vm.erneutVersuchenCommand.canExecute
                Layout.alignment: Qt.AlignVCenter
                onClicked: banner.vm.erneutVersuchenCommand.execute()
            }
        }
    }

    OKasten {
        id: bibliotheksbanner

        objectName: "bibliotheksbanner"
        klassen: "hinweis"
        visible: banner.vm !== null && banner.vm.hatBibliotheksmeldung
        Layout.fillWidth: true

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 10

            OSymbol {
                name: "fa-book-medical"
                farbe: Farben.blauBrush
                Layout.alignment: Qt.AlignVCenter
            }

            OText {
                objectName: "bibliotheksmeldung"
                text: banner.vm ? banner.vm.bibliotheksmeldung : ""
                color: Farben.blauBrush
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    // What the practice system's request lacked; the prescription can be written all the same.
    OKasten {
        objectName: "auftragsbanner"
        klassen: "hinweis"
        visible: banner.vm !== null && banner.vm.auftragshinweise !== ""
        Layout.fillWidth: true

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 10

            OSymbol {
                name: "fa-file-import"
                farbe: Farben.blauBrush
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }

            OText {
                objectName: "auftragshinweise"
                text: banner.vm ? banner.vm.auftragshinweise : ""
                color: Farben.blauBrush
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    OKasten {
        id: hinweiskarte

        objectName: "hinweiskarte"
        klassen: "hinweis"
        visible: banner.vm !== null && banner.vm.hinweise.length > 0
        Layout.fillWidth: true

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 10

            OSymbol {
                name: "fa-circle-info"
                farbe: Farben.blauBrush
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }

            ColumnLayout {
                objectName: "hinweise"
                spacing: 0
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop

                Repeater {
                    model: banner.vm ? banner.vm.hinweise : []

                    HinweisZeile {
                        Layout.fillWidth: true
                    }
                }
            }

            OButton {
                objectName: "hinweiseSchliessen"
                klassen: "flach"
                symbol: "fa-xmark"
                Accessible.name: "Hinweise ausblenden"
                ToolTip.visible: hovered
                ToolTip.text: "Hinweise ausblenden"
                Layout.alignment: Qt.AlignTop
                onClicked: banner.vm.hinweiseSchliessenCommand.execute()
            }
        }
    }
}
