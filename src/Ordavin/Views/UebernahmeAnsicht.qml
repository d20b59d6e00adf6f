pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The take-over from Sorvenic: the old database's access with its check, the progress of a running
// take-over, its summary and the error; close and take over below. Escape closes when nothing runs.
Item {
    id: ansicht

    required property UebernahmeViewModel vm

    implicitHeight: spalte.implicitHeight

    Fokusfolger {
        bereich: rollbereich
    }

    Shortcut {
        sequence: "Escape"
        enabled: !ansicht.vm.arbeitet
        onActivated: ansicht.vm.zumachenCommand.execute()
    }

    ColumnLayout {
        id: spalte

        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            Column {
                width: parent.width
                spacing: 2

                OText {
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    width: parent.width
                    text: "Die alte Datenbank wird nur gelesen. Mehrmals übernehmen schadet nicht: Schon Übernommenes kommt nicht doppelt."
                    klassen: "leise"
                    wrapMode: Text.Wrap
                }
            }
        }

        ScrollView {
            id: rollbereich

            objectName: "rollbereich"
            contentWidth: availableWidth
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                x: 20
                y: 20
                width: rollbereich.availableWidth - 40
                spacing: 14

                OKarte {
                    // Set one by one: the card's style sets its own, which a plain `padding` would not override.
                    leftPadding: 20
                    topPadding: 16
                    rightPadding: 20
                    bottomPadding: 18
                    Layout.fillWidth: true

                    ColumnLayout {
                        width: parent.width
                        spacing: 8

                        OText {
                            text: "Datenbank von Sorvenic"
                            klassen: "ueberschrift"
                        }

                        OKasten {
                            objectName: "vorschlag"
                            klassen: "hinweis"
                            visible: ansicht.vm.hatVorschlagHinweis
                            Layout.fillWidth: true

                            OText {
                                width: parent.width
                                text: ansicht.vm.vorschlagHinweis
                                klassen: "klein"
                                color: Farben.blauBrush
                                wrapMode: Text.Wrap
                            }
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: 10
                            rowSpacing: 4
                            Layout.fillWidth: true

                            OText {
                                text: "Rechner (Name oder IP-Adresse)"
                                Layout.fillWidth: true
                            }

                            OText {
                                text: "Port"
                            }

                            OTextfeld {
                                objectName: "Server"
                                text: ansicht.vm.server
                                enabled: ansicht.vm.kannStarten
                                Layout.fillWidth: true
                                onTextEdited: ansicht.vm.server = text
                            }

                            OZahlfeld {
                                objectName: "Port"
                                wert: ansicht.vm.port
                                minimum: 1
                                maximum: 65535
                                schritt: 1
                                format: "0"
                                enabled: ansicht.vm.kannStarten
                                Layout.preferredWidth: 130
                                onGeaendert: (wert) => ansicht.vm.port = wert
                            }
                        }

                        GridLayout {
                            columns: 3
                            columnSpacing: 10
                            rowSpacing: 4
                            Layout.fillWidth: true

                            OText {
                                text: "Datenbank"
                                Layout.fillWidth: true
                            }

                            OText {
                                text: "Benutzer"
                                Layout.fillWidth: true
                            }

                            OText {
                                text: "Kennwort"
                                Layout.fillWidth: true
                            }

                            OTextfeld {
                                objectName: "Datenbankname"
                                text: ansicht.vm.datenbankname
                                enabled: ansicht.vm.kannStarten
                                Layout.fillWidth: true
                                onTextEdited: ansicht.vm.datenbankname = text
                            }

                            OTextfeld {
                                objectName: "Benutzer"
                                text: ansicht.vm.benutzer
                                enabled: ansicht.vm.kannStarten
                                Layout.fillWidth: true
                                onTextEdited: ansicht.vm.benutzer = text
                            }

                            OTextfeld {
                                objectName: "Kennwort"
                                text: ansicht.vm.kennwort
                                kennwort: true
                                enabled: ansicht.vm.kannStarten
                                Layout.fillWidth: true
                                onTextEdited: ansicht.vm.kennwort = text
                            }
                        }

                        OButton {
                            objectName: "pruefen"
                            klassen: "knopf"
                            symbol: "fa-circle-check"
                            text: "Verbindung prüfen"
                            enabled: ansicht.vm.kannStarten
                            Layout.topMargin: 4
                            onClicked: ansicht.vm.pruefenCommand.execute()
                        }

                        OKasten {
                            objectName: "bestand"
                            klassen: "erfolg"
                            visible: ansicht.vm.hatBestand
                            Layout.fillWidth: true

                            OText {
                                width: parent.width
                                text: ansicht.vm.bestand
                                klassen: "klein"
                                color: Farben.gruenBrush
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "fortschritt"
                    visible: ansicht.vm.arbeitet
                    spacing: 6
                    Layout.fillWidth: true

                    OText {
                        text: ansicht.vm.schritt
                        klassen: "klein"
                    }

                    ProgressBar {
                        from: 0
                        to: 100
                        value: ansicht.vm.prozent
                        Layout.fillWidth: true
                    }
                }

                OKarte {
                    objectName: "ergebnis"
                    visible: ansicht.vm.fertig
                    leftPadding: 20
                    topPadding: 16
                    rightPadding: 20
                    bottomPadding: 18
                    Layout.fillWidth: true

                    ColumnLayout {
                        width: parent.width
                        spacing: 6

                        Row {
                            spacing: 8

                            OSymbol {
                                name: "fa-circle-check"
                                farbe: Farben.gruenBrush
                                anchors.verticalCenter: parent.verticalCenter
                            }

                            OText {
                                text: "Übernahme abgeschlossen"
                                klassen: "titel"
                            }
                        }

                        Repeater {
                            model: ansicht.vm.ergebnis

                            delegate: OText {
                                required property string modelData

                                text: modelData
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }
                }

                OKasten {
                    objectName: "fehler"
                    klassen: "fehler"
                    visible: ansicht.vm.hatFehler
                    Layout.fillWidth: true
                    Layout.bottomMargin: 20

                    Meldungszeile {
                        width: parent.width
                        symbol: "fa-triangle-exclamation"
                        farbe: Farben.rotBrush
                        text: ansicht.vm.fehler
                    }
                }

                Item {
                    implicitHeight: 6
                }
            }
        }

        OKasten {
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 10

                Item {
                    Layout.fillWidth: true
                }

                OButton {
                    objectName: "schliessen"
                    klassen: "knopf"
                    text: "Schließen"
                    enabled: !ansicht.vm.arbeitet
                    onClicked: ansicht.vm.zumachenCommand.execute()
                }

                OButton {
                    objectName: "uebernehmen"
                    klassen: "haupt"
                    symbol: "fa-file-import"
                    text: "Übernehmen"
                    enabled: ansicht.vm.kannStarten
                    onClicked: ansicht.vm.uebernehmenCommand.execute()
                }
            }
        }
    }
}
