pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The send dialog: from which account the mail goes, the recipients to tick or add, subject, message,
// the attachment's name, the optional printed copy and the error; the buttons stay below while the
// middle scrolls. Escape cancels; Enter never sends, in the message it starts a new line.
Item {
    id: ansicht

    required property SendenViewModel vm

    implicitHeight: spalte.implicitHeight

    Fokusfolger {
        bereich: rollbereich
    }

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    ColumnLayout {
        id: spalte

        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
            klassen: "kopf"
            Layout.fillWidth: true

            Column {
                width: parent.width
                spacing: 2

                OText {
                    objectName: "Titel"
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    objectName: "Absender"
                    width: parent.width
                    text: "Von: " + ansicht.vm.absender
                    klassen: "leise"
                    elide: Text.ElideRight
                    visible: ansicht.vm.absender !== ""
                }
            }
        }

        ScrollView {
            id: rollbereich

            objectName: "rollbereich"
            contentWidth: availableWidth
            contentHeight: bloecke.implicitHeight + 40
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: bloecke

                x: 20
                y: 20
                width: rollbereich.availableWidth - 40
                spacing: 12

                OKasten {
                    objectName: "Schriftwarnung"
                    klassen: "warnung"
                    visible: ansicht.vm.schriftwarnung !== ""
                    Layout.fillWidth: true

                    OText {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        text: ansicht.vm.schriftwarnung
                        color: Farben.gelbBrush
                        wrapMode: Text.Wrap
                    }
                }

                OKasten {
                    objectName: "Kontohinweis"
                    klassen: "warnung"
                    visible: ansicht.vm.hatKontoHinweis
                    Layout.fillWidth: true

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 10

                        OSymbol {
                            name: "fa-envelope"
                            farbe: Farben.gelbBrush
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 2
                        }

                        OText {
                            objectName: "KontoHinweisText"
                            text: ansicht.vm.kontoHinweis
                            color: Farben.gelbBrush
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        OButton {
                            objectName: "KontoEinrichten"
                            klassen: "knopf"
                            text: "E-Mail-Konto einrichten"
                            visible: ansicht.vm.kannKontoEinrichten
                            enabled: ansicht.vm.kontoEinrichtenCommand.canExecute
                            Layout.alignment: Qt.AlignVCenter
                            onClicked: ansicht.vm.kontoEinrichtenCommand.execute()
                        }
                    }
                }

                OKarte {
                    objectName: "Empfaengerkarte"
                    // Set one by one: the card's style sets its own, which a plain `padding` would not override.
                    leftPadding: 16
                    topPadding: 16
                    rightPadding: 16
                    bottomPadding: 16
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8

                        OText {
                            text: "An"
                            klassen: "ueberschrift"
                        }

                        OText {
                            objectName: "KeineEmpfaenger"
                            text: "Noch keine Empfänger. Unten die Apotheke eintragen – sie steht dann beim nächsten Mal zur Wahl."
                            klassen: "leise klein"
                            wrapMode: Text.Wrap
                            visible: ansicht.vm.keineEmpfaenger
                            Layout.fillWidth: true
                        }

                        Repeater {
                            model: ansicht.vm.empfaenger

                            // The whole row is the box's text, so a click on name or address ticks it.
                            delegate: OAnkreuzfeld {
                                id: wahl

                                required property EmpfaengerEintrag eintrag

                                objectName: "Empfaenger"
                                checked: wahl.eintrag !== null && wahl.eintrag.gewaehlt
                                Accessible.name: wahl.eintrag ? wahl.eintrag.name + " " + wahl.eintrag.email : ""
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                Layout.bottomMargin: 2
                                onToggled: wahl.eintrag.gewaehlt = wahl.checked

                                contentItem: Row {
                                    leftPadding: wahl.indicator.width + wahl.spacing
                                    spacing: 8

                                    OText {
                                        objectName: "EmpfaengerName"
                                        text: wahl.eintrag ? wahl.eintrag.name : ""
                                        klassen: "fett"
                                        anchors.verticalCenter: parent.verticalCenter
                                    }

                                    OText {
                                        objectName: "EmpfaengerEmail"
                                        text: wahl.eintrag ? wahl.eintrag.email : ""
                                        klassen: "leise"
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }

                        GridLayout {
                            columns: 3
                            columnSpacing: 8
                            Layout.fillWidth: true
                            Layout.topMargin: 6

                            OTextfeld {
                                objectName: "NeuName"
                                text: ansicht.vm.neuName
                                platzhalter: "Neuer Empfänger, z. B. Mond-Apotheke"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: ansicht.vm.neuName = text
                            }

                            OTextfeld {
                                objectName: "NeuEmail"
                                text: ansicht.vm.neuEmail
                                platzhalter: "E-Mail-Adresse"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: ansicht.vm.neuEmail = text
                            }

                            OButton {
                                objectName: "Hinzufuegen"
                                klassen: "knopf"
                                symbol: "fa-plus"
                                text: "Hinzufügen"
                                enabled: ansicht.vm.empfaengerAnlegenCommand.canExecute
                                onClicked: ansicht.vm.empfaengerAnlegenCommand.execute()
                            }
                        }
                    }
                }

                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true

                    OText {
                        text: "Betreff"
                        klassen: "ueberschrift"
                    }

                    OTextfeld {
                        objectName: "Betreff"
                        text: ansicht.vm.betreff
                        Layout.fillWidth: true
                        onTextEdited: ansicht.vm.betreff = text
                    }
                }

                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true

                    OText {
                        text: "Nachricht"
                        klassen: "ueberschrift"
                    }

                    OTextbereich {
                        objectName: "Nachricht"
                        text: ansicht.vm.nachricht
                        Layout.fillWidth: true
                        Layout.preferredHeight: 230
                        onTextChanged: ansicht.vm.nachricht = text
                    }
                }

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true

                    OSymbol {
                        name: "fa-file-pdf"
                        klassen: "klein marke"
                        Layout.alignment: Qt.AlignVCenter
                    }

                    OText {
                        objectName: "Anhang"
                        text: "Im Anhang: " + ansicht.vm.anhang
                        klassen: "klein"
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                }

                OAnkreuzfeld {
                    objectName: "AuchDrucken"
                    text: ansicht.vm.auchDruckenText
                    checked: ansicht.vm.auchDrucken
                    visible: ansicht.vm.kannAuchDrucken
                    Layout.fillWidth: true
                    onToggled: ansicht.vm.auchDrucken = checked
                }

                OKasten {
                    objectName: "Fehlerleiste"
                    klassen: "fehler"
                    visible: ansicht.vm.hatFehler
                    Layout.fillWidth: true

                    Meldungszeile {
                        objectName: "Fehler"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        symbol: "fa-triangle-exclamation"
                        farbe: Farben.rotBrush
                        text: ansicht.vm.fehler
                    }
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
                spacing: 10

                OText {
                    objectName: "Erklaerung"
                    text: ansicht.vm.erklaerung
                    klassen: "leise klein"
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 330
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }

                Item {
                    Layout.fillWidth: true
                }

                OText {
                    objectName: "Sendet"
                    text: "Wird gesendet …"
                    klassen: "leise klein"
                    visible: ansicht.vm.arbeitet
                    Layout.alignment: Qt.AlignVCenter
                }

                OButton {
                    objectName: "Abbrechen"
                    klassen: "knopf"
                    text: "Abbrechen"
                    onClicked: ansicht.vm.abbrechenCommand.execute()
                }

                OButton {
                    objectName: "Senden"
                    klassen: "haupt"
                    // Space sends from the keyboard; Enter never does, even with the keyboard here.
                    mitEnter: false
                    symbol: "fa-paper-plane"
                    text: "Senden"
                    enabled: ansicht.vm.kannSenden
                    onClicked: ansicht.vm.sendenCommand.execute()
                }
            }
        }
    }
}
