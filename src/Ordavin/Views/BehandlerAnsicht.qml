pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The practitioner dialog: the card of what the prescription prints, the card of the mail account with
// its test message, and the footer with the error, "Abbrechen" and "Speichern". Enter never saves;
// Escape cancels while nothing runs.
Item {
    id: ansicht

    required property BehandlerViewModel vm

    implicitHeight: spalte.implicitHeight

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    Component.onCompleted: nameFeld.forceActiveFocus()

    Fokusfolger {
        id: folger

        bereich: rollbereich
    }

    ColumnLayout {
        id: spalte

        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 2

                OText {
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    text: "Name und Praxis stehen oben auf dem Rezept; über das E-Mail-Konto gehen Rezepte an die Apotheke."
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
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                x: 20
                width: rollbereich.availableWidth - 40
                spacing: 16

                Item {
                    implicitHeight: 4
                }

                OKarte {
                    leftPadding: 20
                    topPadding: 20
                    rightPadding: 20
                    bottomPadding: 20
                    Layout.fillWidth: true

                    ColumnLayout {
                        width: parent.width
                        spacing: 6

                        Kartenkopf {
                            symbol: "fa-user-doctor"
                            text: "Auf dem Rezept"
                        }

                        OText {
                            text: "Name"
                            klassen: "ueberschrift"
                        }

                        OTextfeld {
                            id: nameFeld

                            objectName: "NameFeld"
                            text: ansicht.vm.name
                            platzhalter: "z. B. Dr. med. Anna Berger"
                            Layout.fillWidth: true
                            onTextEdited: ansicht.vm.name = text
                        }

                        OText {
                            text: "Praxis (Zeilen unter dem Namen)"
                            klassen: "ueberschrift"
                            Layout.topMargin: 6
                        }

                        OTextbereich {
                            objectName: "Praxiszeilen"
                            text: ansicht.vm.praxiszeilen
                            platzhalter: "z. B. Heilpraktikerin für Traditionelle Chinesische Medizin\nLindenstraße 12, 79098 Freiburg\nTel. 0761 123456"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 86
                            onTextChanged: ansicht.vm.praxiszeilen = text
                        }

                        OText {
                            text: "Ort für die Datumszeile"
                            klassen: "ueberschrift"
                            Layout.topMargin: 6
                        }

                        OTextfeld {
                            id: ortFeld

                            objectName: "Ort"
                            text: ansicht.vm.ort
                            platzhalter: "z. B. Freiburg – dann steht auf dem Rezept „Freiburg, den …“"
                            // Wide enough for the whole watermark.
                            Layout.preferredWidth: Math.max(360, Math.ceil(ortMass.advanceWidth) + ortFeld.leftPadding
                                                            + ortFeld.rightPadding + 4)
                            Layout.alignment: Qt.AlignLeft

                            TextMetrics {
                                id: ortMass

                                font: ortFeld.font
                                text: ortFeld.platzhalter
                            }
                            onTextEdited: ansicht.vm.ort = text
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
                        width: parent.width
                        spacing: 6

                        Kartenkopf {
                            symbol: "fa-envelope"
                            text: "E-Mail-Konto"
                        }

                        OText {
                            text: "Über dieses Konto gehen Rezepte an die Apotheke – immer verschlüsselt. Die Angaben stehen in den Unterlagen des E-Mail-Anbieters (Postausgangsserver, SMTP)."
                            klassen: "leise"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 4
                            Layout.fillWidth: true
                            Layout.topMargin: 6

                            OText {
                                text: "Absender (Name)"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }

                            OText {
                                text: "Absender (E-Mail-Adresse)"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }

                            OTextfeld {
                                objectName: "AbsenderName"
                                text: ansicht.vm.absenderName
                                platzhalter: "z. B. Praxis Dr. Berger"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: ansicht.vm.absenderName = text
                            }

                            OTextfeld {
                                objectName: "AbsenderAdresse"
                                text: ansicht.vm.absenderAdresse
                                platzhalter: "z. B. praxis@dr-berger.de"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: ansicht.vm.absenderAdresse = text
                            }
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 4
                            Layout.fillWidth: true
                            Layout.topMargin: 4

                            OText {
                                text: "Postausgangsserver"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                            }

                            OText {
                                text: "Port"
                                klassen: "ueberschrift"
                                Layout.preferredWidth: 140
                                Layout.maximumWidth: 140
                            }

                            OTextfeld {
                                objectName: "Server"
                                text: ansicht.vm.server
                                platzhalter: "z. B. smtp.beispielpost.de"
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
                                Layout.fillWidth: false
                                Layout.preferredWidth: 140
                                Layout.maximumWidth: 140
                                onGeaendert: (wert) => ansicht.vm.port = wert
                            }
                        }

                        OText {
                            text: "Verschlüsselung"
                            klassen: "ueberschrift"
                            Layout.topMargin: 4
                        }

                        OSegmentleiste {
                            OSegment {
                                objectName: "StartTls"
                                text: "STARTTLS (meist Port 587)"
                                checked: ansicht.vm.istStartTls
                                onToggled: ansicht.vm.istStartTls = checked
                            }

                            OSegment {
                                objectName: "Tls"
                                text: "TLS (meist Port 465)"
                                checked: ansicht.vm.istTls
                                onToggled: ansicht.vm.istTls = checked
                            }
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 4
                            Layout.fillWidth: true
                            Layout.topMargin: 4

                            OText {
                                text: "Benutzername"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }

                            OText {
                                text: "Kennwort"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }

                            OTextfeld {
                                objectName: "Benutzer"
                                text: ansicht.vm.benutzer
                                platzhalter: "meist die E-Mail-Adresse"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: ansicht.vm.benutzer = text
                            }

                            OTextfeld {
                                objectName: "Kennwort"
                                kennwort: true
                                text: ansicht.vm.kennwort
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: ansicht.vm.kennwort = text
                            }

                            Item {
                                implicitHeight: 1
                            }

                            OText {
                                objectName: "KennwortHinweis"
                                text: ansicht.vm.kennwortHinweis
                                klassen: "leise klein"
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                        }

                        RowLayout {
                            spacing: 12
                            Layout.topMargin: 4

                            OButton {
                                objectName: "Testnachricht"
                                klassen: "knopf"
                                symbol: "fa-paper-plane"
                                text: "Testnachricht an mich senden"
                                enabled: !ansicht.vm.arbeitet
                                onClicked: ansicht.vm.testnachrichtCommand.execute()
                            }

                            OText {
                                objectName: "WirdGesendet"
                                text: "Wird gesendet …"
                                klassen: "leise klein"
                                visible: ansicht.vm.arbeitet
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }

                        OKasten {
                            id: erfolg

                            objectName: "Erfolg"
                            klassen: "erfolg"
                            visible: ansicht.vm.hatErfolg
                            Layout.fillWidth: true

                            // The test message's answer may come below the visible part of the form: it is
                            // brought into view once the form has made room for it.
                            onVisibleChanged: if (erfolg.visible) folger.zeigenWennPlatz(erfolg)

                            Meldungszeile {
                                width: parent.width
                                symbol: "fa-circle-check"
                                farbe: Farben.gruenBrush
                                text: ansicht.vm.erfolg
                            }
                        }

                        OText {
                            text: "Signatur unter E-Mails"
                            klassen: "ueberschrift"
                            Layout.topMargin: 8
                        }

                        OTextbereich {
                            objectName: "MailSignatur"
                            text: ansicht.vm.mailSignatur
                            platzhalter: "leer = Name und Praxiszeilen"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 76
                            onTextChanged: ansicht.vm.mailSignatur = text
                        }
                    }
                }

                Item {
                    implicitHeight: 4
                }
            }
        }

        OKasten {
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 10

                OKasten {
                    objectName: "Fehler"
                    klassen: "fehler"
                    visible: ansicht.vm.hatFehler
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    Layout.fillWidth: true
                    Layout.maximumWidth: 480

                    OText {
                        objectName: "Fehlertext"
                        width: parent.width
                        text: ansicht.vm.fehler
                        klassen: "klein"
                        color: Farben.rotBrush
                        wrapMode: Text.Wrap
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                OButton {
                    objectName: "Abbrechen"
                    klassen: "knopf"
                    text: "Abbrechen"
                    onClicked: ansicht.vm.abbrechenCommand.execute()
                }

                OButton {
                    objectName: "Speichern"
                    klassen: "haupt"
                    // Space saves from the keyboard; Enter never does, even with the keyboard here.
                    mitEnter: false
                    symbol: "fa-floppy-disk"
                    text: "Speichern"
                    enabled: !ansicht.vm.arbeitet
                    onClicked: ansicht.vm.speichernCommand.execute()
                }
            }
        }
    }
}
