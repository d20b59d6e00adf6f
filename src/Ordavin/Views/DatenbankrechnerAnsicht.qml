pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The dialog that makes this computer the practice's database machine: what will happen and where the
// server program comes from, then the run step by step, then where the others find the database and
// their setup code. Escape presses "Schließen", which is off while a run works.
Item {
    id: ansicht

    required property DatenbankrechnerViewModel vm

    implicitHeight: kopf.implicitHeight + spalte.implicitHeight + 40 + fuss.implicitHeight

    Shortcut {
        sequence: "Escape"
        enabled: schliessen.enabled
        onActivated: schliessen.clicked()
    }

    Fokusfolger {
        bereich: rollbereich
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            id: kopf

            klassen: "kopf"
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 2

                OText {
                    objectName: "Titel"
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    objectName: "Einleitung"
                    text: ansicht.vm.einleitung
                    klassen: "leise"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        ScrollView {
            id: rollbereich

            objectName: "rollbereich"
            contentWidth: availableWidth
            contentHeight: spalte.implicitHeight + 40
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: spalte

                x: 20
                y: 20
                width: rollbereich.availableWidth - 40
                spacing: 12

                Karte {
                    objectName: "Erklaerung"
                    symbol: "fa-server"
                    titel: "Was geschieht"
                    titelgroesse: 16
                    innen: 18
                    abstand: 8
                    visible: ansicht.vm.zeigtVorbereitung

                    Repeater {
                        objectName: "Punkte"
                        model: ansicht.vm.punkte

                        delegate: RowLayout {
                            id: punkt

                            required property string modelData

                            spacing: 10
                            Layout.fillWidth: true
                            Layout.topMargin: 3
                            Layout.bottomMargin: 3

                            OSymbol {
                                name: "fa-check"
                                klassen: "klein"
                                farbe: Farben.gruenBrush
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 3
                            }

                            OText {
                                objectName: "Punkt"
                                text: punkt.modelData
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }

                    OText {
                        text: "Das System fragt gleich nach dem Kennwort eines Administrators. Am Rechner selbst ändert sich sonst nichts; das Praxissystem läuft weiter wie bisher."
                        klassen: "leise klein"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                    }
                }

                Karte {
                    objectName: "Serverprogramm"
                    symbol: "fa-download"
                    titel: "Datenbankprogramm"
                    titelgroesse: 16
                    innen: 18
                    abstand: 8
                    visible: ansicht.vm.zeigtDownload

                    OAnkreuzfeld {
                        objectName: "Mitbenutzen"
                        text: ansicht.vm.vorhandenesText
                        checked: ansicht.vm.vorhandenesMitbenutzen
                        visible: ansicht.vm.hatVorhandenes
                        enabled: ansicht.vm.kannStarten
                        Layout.fillWidth: true
                        onToggled: ansicht.vm.vorhandenesMitbenutzen = checked
                    }

                    OText {
                        objectName: "Download"
                        text: ansicht.vm.downloadText
                        visible: !ansicht.vm.vorhandenesMitbenutzen
                        klassen: "klein"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }

                ColumnLayout {
                    objectName: "Fortschritt"
                    spacing: 6
                    visible: ansicht.vm.hatSchritt
                    Layout.fillWidth: true

                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        OSymbol {
                            name: "fa-clock"
                            klassen: "klein"
                        }

                        OText {
                            objectName: "Schritt"
                            text: ansicht.vm.schritt
                            klassen: "klein"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }

                    ProgressBar {
                        objectName: "Balken"
                        from: 0
                        to: 100
                        value: ansicht.vm.prozent
                        indeterminate: !ansicht.vm.mitFortschritt
                        Layout.fillWidth: true
                        Layout.preferredHeight: 6
                    }
                }

                OKarte {
                    objectName: "Schritte"
                    leftPadding: 18
                    topPadding: 18
                    rightPadding: 18
                    bottomPadding: 18
                    visible: ansicht.vm.hatSchritte
                    Layout.fillWidth: true

                    ColumnLayout {
                        width: parent.width
                        spacing: 0

                        Repeater {
                            model: ansicht.vm.schritte

                            delegate: GridLayout {
                                id: schritt

                                required property SchrittEintrag eintrag

                                objectName: "Schrittzeile"
                                columns: 2
                                columnSpacing: 12
                                rowSpacing: 2
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Layout.bottomMargin: 4

                                OText {
                                    objectName: "Name"
                                    text: schritt.eintrag.name
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                    Layout.row: 0
                                    Layout.column: 0
                                }

                                OChip {
                                    objectName: "Erledigt"
                                    ton: "gruen"
                                    symbol: "fa-check"
                                    text: schritt.eintrag.zustand
                                    visible: schritt.eintrag.ok
                                    Layout.alignment: Qt.AlignVCenter
                                    Layout.row: 0
                                    Layout.column: 1
                                }

                                OChip {
                                    objectName: "Fehlgeschlagen"
                                    ton: "rot"
                                    symbol: "fa-xmark"
                                    text: schritt.eintrag.zustand
                                    visible: schritt.eintrag.fehlgeschlagen
                                    Layout.alignment: Qt.AlignVCenter
                                    Layout.row: 0
                                    Layout.column: 1
                                }

                                OText {
                                    objectName: "Meldung"
                                    text: schritt.eintrag.meldung
                                    visible: schritt.eintrag.hatMeldung
                                    klassen: "klein leise"
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                    Layout.row: 1
                                    Layout.column: 0
                                    Layout.columnSpan: 2
                                }
                            }
                        }
                    }
                }

                OKarte {
                    objectName: "Ergebnis"
                    leftPadding: 18
                    topPadding: 18
                    rightPadding: 18
                    bottomPadding: 18
                    visible: ansicht.vm.fertig
                    Layout.fillWidth: true

                    ColumnLayout {
                        width: parent.width
                        spacing: 8

                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true

                            OSymbol {
                                name: "fa-circle-check"
                                farbe: Farben.gruenBrush
                            }

                            OText {
                                id: laeuft

                                text: "Die Datenbank läuft auf diesem Rechner"
                                klassen: "titel"
                                font: Qt.font({ family: laeuft.stil.schrift.family, pointSize: 16 * 72 / 96,
                                                weight: laeuft.stil.schrift.weight })
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }

                        OText {
                            objectName: "Erreichbar"
                            text: ansicht.vm.erreichbar
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        OText {
                            text: "Erreichen die übrigen Arbeitsplätze sie nicht: Eine weitere Firewall auf diesem Rechner (etwa ufw oder firewalld) muss den Port im Praxisnetz freigeben."
                            klassen: "klein leise"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        RowLayout {
                            spacing: 8

                            OSymbol {
                                name: "fa-box-archive"
                                klassen: "klein"
                            }

                            OText {
                                text: "Sicherungen liegen in"
                                klassen: "klein"
                            }
                        }

                        Codetext {
                            objectName: "Sicherungsordner"
                            klassen: "klein code"
                            text: ansicht.vm.sicherungsordner
                            Layout.fillWidth: true
                        }

                        OKasten {
                            objectName: "Hinweis"
                            klassen: "hinweis"
                            visible: ansicht.vm.hatHinweis
                            Layout.fillWidth: true

                            OText {
                                text: ansicht.vm.hinweis
                                klassen: "klein"
                                color: Farben.blauBrush
                                wrapMode: Text.Wrap
                                width: parent.width
                            }
                        }

                        ColumnLayout {
                            objectName: "Codeblock"
                            spacing: 8
                            visible: ansicht.vm.code.hatCode
                            Layout.fillWidth: true
                            Layout.topMargin: 8

                            Kartenkopf {
                                symbol: "fa-key"
                                text: "Einrichtungscode für die übrigen Arbeitsplätze"
                                groesse: 16
                                bottomPadding: 0
                            }

                            OText {
                                text: "An jedem weiteren Arbeitsplatz Ordavin einrichten und dort unter „Einrichtungscode einfügen“ diesen Code einfügen. Er ist so geheim wie ein Kennwort: nicht per E-Mail schicken. Später zeigt ihn jeder verbundene Arbeitsplatz unter Einstellungen."
                                klassen: "klein"
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }

                            Codeanzeige {
                                code: ansicht.vm.code
                                kopierenBefehl: ansicht.vm.codeKopierenCommand
                                speichernBefehl: ansicht.vm.codeSpeichernCommand
                                Layout.fillWidth: true
                            }

                            OText {
                                objectName: "CodeMeldung"
                                text: ansicht.vm.code.meldung
                                visible: ansicht.vm.code.hatMeldung
                                klassen: "klein leise"
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }
                }

                OKasten {
                    objectName: "Fehlerleiste"
                    klassen: "fehler"
                    visible: ansicht.vm.hatFehler
                    Layout.fillWidth: true

                    Meldungszeile {
                        objectName: "Fehler"
                        width: parent.width
                        symbol: "fa-triangle-exclamation"
                        farbe: Farben.rotBrush
                        text: ansicht.vm.fehler
                    }
                }
            }
        }

        OKasten {
            id: fuss

            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 10

                Item {
                    Layout.fillWidth: true
                }

                OButton {
                    id: schliessen

                    objectName: "Schliessen"
                    klassen: "knopf"
                    text: "Schließen"
                    enabled: ansicht.vm.zumachenCommand.canExecute && !ansicht.vm.arbeitet
                    onClicked: ansicht.vm.zumachenCommand.execute()
                }

                OButton {
                    objectName: "Einrichten"
                    klassen: "haupt"
                    symbol: "fa-shield-check"
                    text: "Einrichten"
                    visible: !ansicht.vm.fertig
                    enabled: ansicht.vm.einrichtenCommand.canExecute && ansicht.vm.kannStarten
                    onClicked: ansicht.vm.einrichtenCommand.execute()
                }
            }
        }
    }
}
