import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page "Praxis": what every workstation of the practice shares, in five cards between a fixed
// header and a fixed footer with the save button. Only the cards scroll.
Item {
    id: seite

    required property PraxisSeiteViewModel vm

    Fokusfolger {
        bereich: rollbereich
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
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

        ScrollView {
            id: rollbereich

            objectName: "rollbereich"
            contentWidth: availableWidth
            contentHeight: inhalt.implicitHeight + 40
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: inhalt

                objectName: "inhalt"
                x: 20
                y: 20
                width: Math.max(0, Math.min(760, rollbereich.availableWidth - 40))
                spacing: 16

                OKasten {
                    objectName: "warnung"
                    klassen: "warnung"
                    visible: seite.vm !== null && seite.vm.hatMeldung
                    Layout.fillWidth: true

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        OText {
                            objectName: "meldung"
                            text: seite.vm ? seite.vm.meldung : ""
                            color: Farben.gelbBrush
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        // A page that could not read the stored settings only offers to read them again.
                        OButton {
                            objectName: "erneutLaden"
                            klassen: "knopf"
                            text: "Erneut versuchen"
                            visible: seite.vm !== null && !seite.vm.geladen
                            enabled: seite.vm !== null && seite.vm.erneutLadenCommand.canExecute
                            Layout.alignment: Qt.AlignVCenter
                            onClicked: seite.vm.erneutLadenCommand.execute()
                        }
                    }
                }

                PraxisAusdruck {
                    vm: seite.vm
                }

                PraxisNeueRezepte {
                    vm: seite.vm
                }

                PraxisRueckmeldung {
                    vm: seite.vm
                }

                PraxisPdfAblage {
                    vm: seite.vm
                }

                PraxisUebernahme {
                    vm: seite.vm
                }
            }
        }

        OKasten {
            objectName: "fuss"
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Item {
                    Layout.fillWidth: true
                }

                OText {
                    objectName: "fehler"
                    text: seite.vm ? seite.vm.fehler : ""
                    klassen: "klein"
                    color: Farben.rotBrush
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 460
                    Layout.alignment: Qt.AlignVCenter
                }

                OText {
                    objectName: "erfolg"
                    text: seite.vm ? seite.vm.erfolg : ""
                    klassen: "klein"
                    color: Farben.gruenBrush
                    Layout.alignment: Qt.AlignVCenter
                }

                OButton {
                    objectName: "speichern"
                    klassen: "haupt"
                    symbol: "fa-floppy-disk"
                    text: "Speichern"
                    enabled: seite.vm !== null && seite.vm.speichernCommand.canExecute
                    onClicked: seite.vm.speichernCommand.execute()
                }
            }
        }
    }
}
