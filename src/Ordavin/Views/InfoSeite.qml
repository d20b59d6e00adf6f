pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The information page: the program with its version and update button, how the practice system calls
// it, and a warning when the last call carried options the program does not know.
Item {
    id: seite

    required property InfoSeiteViewModel vm

    Fokusfolger {
        bereich: rollbereich
    }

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

        ScrollView {
            id: rollbereich

            contentWidth: availableWidth
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                x: 20
                y: 20
                width: Math.min(780, rollbereich.availableWidth - 40)
                spacing: 16

                OKasten {
                    id: warnung

                    objectName: "warnung"
                    klassen: "warnung"
                    visible: seite.vm !== null && seite.vm.hatHinweise
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 6

                        Row {
                            spacing: 8

                            OSymbol {
                                name: "fa-triangle-exclamation"
                                farbe: Farben.gelbBrush
                                anchors.verticalCenter: parent.verticalCenter
                            }

                            OText {
                                text: "Beim Aufruf waren Angaben dabei, die Ordavin nicht kennt"
                                klassen: "fett"
                                color: Farben.gelbBrush
                            }
                        }

                        Repeater {
                            model: seite.vm ? seite.vm.hinweise : []

                            OText {
                                required property string modelData

                                objectName: "hinweis"
                                text: modelData
                                umgebung: warnung.stil
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }

                        OText {
                            text: "Bitte prüfen Sie die Einstellung der GDT-Schnittstelle im Praxissystem. Welche Angaben gelten, steht unten."
                            klassen: "leise klein"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }

                OKarte {
                    leftPadding: 20
                    topPadding: 20
                    rightPadding: 20
                    bottomPadding: 20
                    Layout.fillWidth: true

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 16

                        Rectangle {
                            radius: 12
                            color: Farben.hauptknopfBrush
                            Layout.preferredWidth: 44
                            Layout.preferredHeight: 44
                            Layout.alignment: Qt.AlignTop

                            OSymbol {
                                name: "fa-mortar-pestle"
                                farbe: Farben.hauptknopfTextBrush
                                width: 22
                                height: 22
                                anchors.centerIn: parent
                            }
                        }

                        ColumnLayout {
                            spacing: 3
                            Layout.fillWidth: true

                            OText {
                                text: "Ordavin"
                                klassen: "titel"
                            }

                            OText {
                                objectName: "version"
                                text: "Version " + (seite.vm ? seite.vm.update.version : "") + " · KAVIRON"
                                klassen: "leise"
                            }

                            OText {
                                objectName: "updatestatus"
                                text: seite.vm ? seite.vm.update.statusText : ""
                                klassen: "leise klein"
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                            }
                        }

                        OButton {
                            objectName: "updateKnopf"
                            klassen: "knopf"
                            symbol: "fa-arrows-rotate"
                            text: seite.vm ? seite.vm.update.knopfText : ""
                            enabled: seite.vm !== null && seite.vm.update.klickCommand.canExecute
                            onClicked: seite.vm.update.klickCommand.execute()
                            Layout.alignment: Qt.AlignTop
                        }
                    }
                }

                OKarte {
                    leftPadding: 20
                    topPadding: 20
                    rightPadding: 20
                    bottomPadding: 20
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        Row {
                            spacing: 10

                            OSymbol {
                                name: "fa-keyboard"
                                klassen: "marke"
                                anchors.verticalCenter: parent.verticalCenter
                            }

                            OText {
                                text: "Einbindung ins Praxissystem"
                                klassen: "titel"
                                font.pixelSize: 17
                            }
                        }

                        OText {
                            text: "Tragen Sie im Praxissystem (zum Beispiel CGM M1 PRO, medatixx oder tomedo) bei der GDT-Schnittstelle dieses Programm ein:"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        Rectangle {
                            color: Farben.fensterBrush
                            radius: 8
                            implicitHeight: pfadzeile.implicitHeight + 18
                            Layout.fillWidth: true

                            RowLayout {
                                id: pfadzeile

                                spacing: 10
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.topMargin: 9
                                anchors.rightMargin: 12
                                anchors.bottomMargin: 9

                                Codetext {
                                    objectName: "programmpfad"
                                    text: seite.vm ? seite.vm.programmpfad : ""
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                }

                                OButton {
                                    objectName: "kopieren"
                                    klassen: "flach klein"
                                    symbol: "fa-copy"
                                    text: "Kopieren"
                                    enabled: seite.vm !== null && seite.vm.pfadKopierenCommand.canExecute
                                    onClicked: seite.vm.pfadKopierenCommand.execute()
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Programmpfad kopieren"
                                }
                            }
                        }

                        OText {
                            objectName: "kopierhinweis"
                            text: seite.vm ? seite.vm.kopierHinweis : ""
                            klassen: "leise klein"
                            visible: seite.vm !== null && seite.vm.hatKopierHinweis
                        }

                        OText {
                            text: "Kann das Praxissystem dem Programm eine Datei mitgeben, sieht der Aufruf so aus:"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        Rectangle {
                            color: Farben.fensterBrush
                            radius: 8
                            implicitHeight: beispiel.implicitHeight + 18
                            Layout.fillWidth: true

                            Codetext {
                                id: beispiel

                                objectName: "beispielaufruf"
                                text: seite.vm ? seite.vm.beispielAufruf : ""
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.topMargin: 9
                                anchors.rightMargin: 12
                                anchors.bottomMargin: 9
                            }
                        }

                        OText {
                            text: "Angaben beim Aufruf"
                            klassen: "ueberschrift"
                            Layout.topMargin: 6
                        }

                        Repeater {
                            model: seite.vm ? seite.vm.aufrufe : null

                            RowLayout {
                                id: aufrufzeile

                                required property AufrufZeileEintrag eintrag

                                objectName: "aufruf"
                                spacing: 14
                                Layout.fillWidth: true
                                Layout.topMargin: 5
                                Layout.bottomMargin: 5

                                OText {
                                    text: aufrufzeile.eintrag.angabe
                                    klassen: "code"
                                    Layout.preferredWidth: 170
                                }

                                OText {
                                    text: aufrufzeile.eintrag.bedeutung
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
