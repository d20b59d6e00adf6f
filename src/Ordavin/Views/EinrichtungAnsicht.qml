pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// One workstation's set-up: where the practice database runs and how to log in to it, the setup code
// for further workstations, the nightly and the manual backup, the GDT files and the workstation's name.
// The same view is the first-setup window and the settings page; what shows in which follows from the
// view model alone.
Item {
    id: ansicht

    required property EinrichtungViewModel vm

    Fokusfolger {
        bereich: rollbereich
    }

    EinrichtungEintraege {
        id: eintraege
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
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
                    objectName: "Untertitel"
                    text: ansicht.vm.untertitel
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
                width: Math.min(760, rollbereich.availableWidth - 40)
                spacing: 16

                // The practice key of this workstation is missing or not the practice's.
                OKasten {
                    objectName: "Schluesselwarnung"
                    klassen: "warnung"
                    visible: ansicht.vm.schluesselProblem
                    Layout.fillWidth: true

                    ColumnLayout {
                        width: parent.width
                        spacing: 8

                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true

                            OSymbol {
                                name: "fa-triangle-exclamation"
                                farbe: Farben.gelbBrush
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 2
                            }

                            OText {
                                objectName: "SchluesselTitel"
                                text: ansicht.vm.schluesselTitel
                                klassen: "fett"
                                color: Farben.gelbBrush
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }

                        OText {
                            text: "Mit dem Praxisschlüssel öffnen alle Arbeitsplätze die Mailkennwörter der Praxis. Holen Sie an einem Arbeitsplatz, der schon sendet, den Einrichtungscode (Einstellungen › Weitere Arbeitsplätze), fügen Sie ihn hier unter „Datenbank der Praxis“ ein und wählen Sie unten „Speichern“."
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        RowLayout {
                            spacing: 12
                            Layout.fillWidth: true

                            OText {
                                text: "Hat kein Arbeitsplatz der Praxis den Schlüssel mehr, etwa nach dem Austausch des einzigen Rechners? Dann einen neuen anlegen."
                                klassen: "leise klein"
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                            }

                            OButton {
                                objectName: "SchluesselNeuAnlegen"
                                klassen: "flach"
                                symbol: "fa-key"
                                text: "Neuen Praxisschlüssel anlegen …"
                                enabled: ansicht.vm.schluesselNeuAnlegenCommand.canExecute
                                Layout.alignment: Qt.AlignVCenter
                                onClicked: ansicht.vm.schluesselNeuAnlegenCommand.execute()
                            }
                        }
                    }
                }

                Karte {
                    objectName: "Datenbankkarte"
                    symbol: "fa-database"
                    titel: "Datenbank der Praxis"

                    OText {
                        text: "Alle Arbeitsplätze speichern ihre Rezepte in derselben Datenbank. Sie läuft auf einem Rechner der Praxis, der immer an ist (meist dem Server des Praxissystems)."
                        klassen: "leise"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    // Taking over the setup code of another workstation.
                    OKasten {
                        klassen: "hinweis"
                        Layout.fillWidth: true

                        ColumnLayout {
                            width: parent.width
                            spacing: 8

                            Meldungszeile {
                                symbol: "fa-key"
                                farbe: Farben.blauBrush
                                text: "Läuft Ordavin schon an einem anderen Arbeitsplatz? Dann dort den Einrichtungscode holen (Einstellungen › Weitere Arbeitsplätze) und hier einfügen – alles Weitere füllt sich von selbst."
                                spacing: 8
                                Layout.fillWidth: true
                            }

                            RowLayout {
                                spacing: 8
                                Layout.fillWidth: true

                                // One line only: a text field takes no line break from Enter.
                                OTextfeld {
                                    objectName: "CodeEingabe"
                                    platzhalter: "Einrichtungscode einfügen (ORDAVIN1-…)"
                                    text: ansicht.vm.codeEingabe
                                    Layout.fillWidth: true
                                    onTextEdited: ansicht.vm.codeEingabe = text
                                }

                                OButton {
                                    objectName: "CodeUebernehmen"
                                    klassen: "knopf"
                                    symbol: "fa-paste"
                                    text: "Übernehmen"
                                    enabled: ansicht.vm.codeUebernehmenCommand.canExecute
                                    onClicked: ansicht.vm.codeUebernehmenCommand.execute()
                                }

                                OButton {
                                    objectName: "CodeAusDatei"
                                    klassen: "flach"
                                    symbol: "fa-folder-open"
                                    enabled: ansicht.vm.codeAusDateiCommand.canExecute
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Einrichtungscode aus einer Datei"
                                    Accessible.name: "Einrichtungscode aus einer Datei"
                                    onClicked: ansicht.vm.codeAusDateiCommand.execute()
                                }
                            }

                            Statuszeile {
                                objectName: "CodeStatus"
                                visible: ansicht.vm.hatCodeMeldung
                                gut: ansicht.vm.codeOk
                                text: ansicht.vm.codeMeldung
                                Layout.fillWidth: true
                            }
                        }
                    }

                    GridLayout {
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 4
                        Layout.fillWidth: true

                        OText {
                            text: "Rechner (Name oder IP-Adresse)"
                            klassen: "ueberschrift"
                        }

                        OText {
                            text: "Port"
                            klassen: "ueberschrift"
                            Layout.preferredWidth: 140
                        }

                        OTextfeld {
                            objectName: "ServerFeld"
                            platzhalter: "z. B. praxisserver"
                            text: ansicht.vm.server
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
                            onGeaendert: (wert) => ansicht.vm.port = wert
                        }
                    }

                    GridLayout {
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 4
                        Layout.fillWidth: true

                        OText {
                            text: "Benutzer"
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
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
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

                        OButton {
                            objectName: "Pruefen"
                            klassen: "knopf"
                            symbol: "fa-circle-check"
                            text: "Verbindung prüfen"
                            enabled: ansicht.vm.pruefenCommand.canExecute && !ansicht.vm.prueft
                            onClicked: ansicht.vm.pruefenCommand.execute()
                        }

                        OChip {
                            objectName: "Verbunden"
                            ton: "gruen"
                            symbol: "fa-check"
                            text: "Verbunden"
                            visible: ansicht.vm.pruefungOk
                            Layout.alignment: Qt.AlignVCenter
                        }
                    }

                    OText {
                        objectName: "Pruefergebnis"
                        text: ansicht.vm.pruefergebnis
                        visible: ansicht.vm.hatPruefung
                        klassen: "klein"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    OKasten {
                        objectName: "Datenbankrechner"
                        klassen: "vorlage"
                        leftPadding: 12
                        topPadding: 12
                        rightPadding: 12
                        bottomPadding: 12
                        visible: ansicht.vm.kannDatenbankrechner
                        Layout.fillWidth: true
                        Layout.topMargin: 6

                        RowLayout {
                            width: parent.width
                            spacing: 12

                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter

                                OText {
                                    text: "Noch keine Datenbank in der Praxis?"
                                    klassen: "fett"
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }

                                OText {
                                    text: "Am Rechner, der immer läuft: Ordavin richtet die Datenbank dort ein, mit Kennwort, Firewall und nächtlicher Sicherung."
                                    klassen: "klein leise"
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }

                            OButton {
                                objectName: "DatenbankrechnerStarten"
                                klassen: "knopf"
                                symbol: "fa-server"
                                text: "Diesen Rechner zur Datenbank machen …"
                                enabled: ansicht.vm.datenbankrechnerStartenCommand.canExecute
                                Layout.alignment: Qt.AlignVCenter
                                onClicked: ansicht.vm.datenbankrechnerStartenCommand.execute()
                            }
                        }
                    }
                }

                Karte {
                    objectName: "Weitere"
                    symbol: "fa-computer"
                    titel: "Weitere Arbeitsplätze"
                    visible: ansicht.vm.zeigtWeitere

                    OText {
                        text: "Ein neuer Arbeitsplatz braucht nur den Einrichtungscode: Zugang zur Datenbank und Praxisschlüssel (für die Mailkennwörter der Behandler) in einem. Er ist so geheim wie ein Kennwort – nicht per E-Mail schicken."
                        klassen: "leise"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    OButton {
                        objectName: "CodeZeigen"
                        klassen: "knopf"
                        symbol: "fa-key"
                        text: "Einrichtungscode zeigen"
                        visible: !ansicht.vm.code.hatCode
                        enabled: ansicht.vm.codeZeigenCommand.canExecute
                        Layout.alignment: Qt.AlignLeft
                        onClicked: ansicht.vm.codeZeigenCommand.execute()
                    }

                    Codeanzeige {
                        objectName: "Codebereich"
                        code: ansicht.vm.code
                        kopierenBefehl: ansicht.vm.codeKopierenCommand
                        speichernBefehl: ansicht.vm.codeSpeichernCommand
                        visible: ansicht.vm.code.hatCode
                        Layout.fillWidth: true
                    }

                    RowLayout {
                        objectName: "CodeHinweis"
                        spacing: 6
                        visible: ansicht.vm.hatCodeHinweis
                        Layout.fillWidth: true

                        OSymbol {
                            name: "fa-triangle-exclamation"
                            klassen: "klein"
                            farbe: Farben.gelbBrush
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 2
                        }

                        OText {
                            text: ansicht.vm.codeHinweis
                            klassen: "klein"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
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

                Karte {
                    objectName: "Datensicherung"
                    symbol: "fa-box-archive"
                    titel: "Datensicherung"
                    visible: ansicht.vm.zeigtWeitere
                    kopfzusatz: [
                        OChip {
                            objectName: "Gesichert"
                            ton: "gruen"
                            symbol: "fa-check"
                            text: "Gesichert"
                            visible: ansicht.vm.sicherungOk
                            Layout.alignment: Qt.AlignVCenter
                        },
                        OChip {
                            objectName: "Fehlgeschlagen"
                            ton: "rot"
                            symbol: "fa-xmark"
                            text: "Fehlgeschlagen"
                            visible: ansicht.vm.sicherungFehlgeschlagen
                            Layout.alignment: Qt.AlignVCenter
                        },
                        OChip {
                            objectName: "KeineSicherung"
                            ton: "gelb"
                            symbol: "fa-triangle-exclamation"
                            text: "Keine nächtliche Sicherung"
                            visible: ansicht.vm.sicherungFehlt
                            Layout.alignment: Qt.AlignVCenter
                        }
                    ]

                    OText {
                        objectName: "SicherungText"
                        text: ansicht.vm.sicherungText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    Flow {
                        spacing: 8
                        Layout.fillWidth: true

                        OButton {
                            objectName: "JetztSichern"
                            klassen: "knopf"
                            symbol: "fa-floppy-disk"
                            text: "Jetzt sichern …"
                            enabled: ansicht.vm.jetztSichernCommand.canExecute && !ansicht.vm.sichertGerade
                            onClicked: ansicht.vm.jetztSichernCommand.execute()
                        }

                        OButton {
                            objectName: "Zurueckspielen"
                            klassen: "knopf"
                            symbol: "fa-rotate-left"
                            text: "Sicherung zurückspielen …"
                            enabled: ansicht.vm.zurueckspielenCommand.canExecute && !ansicht.vm.sichertGerade
                            onClicked: ansicht.vm.zurueckspielenCommand.execute()
                        }
                    }

                    Statuszeile {
                        objectName: "SicherungStatus"
                        visible: ansicht.vm.hatSicherungMeldung
                        gut: ansicht.vm.sicherungMeldungOk
                        text: ansicht.vm.sicherungMeldung
                        Layout.fillWidth: true
                    }
                }

                Karte {
                    objectName: "Gdt"
                    symbol: "fa-file-import"
                    titel: "GDT-Schnittstelle zum Praxissystem"

                    OText {
                        text: "Dieselben Dateien wie in der GDT-Einstellung des Praxissystems – bei einem Umstieg am einfachsten die, die bisher Sorvenic benutzt hat."
                        klassen: "leise"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    OKasten {
                        objectName: "GdtHinweis"
                        klassen: "hinweis"
                        visible: ansicht.vm.hatGdtHinweis
                        Layout.fillWidth: true

                        Meldungszeile {
                            width: parent.width
                            symbol: "fa-circle-info"
                            farbe: Farben.blauBrush
                            text: ansicht.vm.gdtHinweis
                        }
                    }

                    OText {
                        text: "Datei vom Praxissystem (Import)"
                        klassen: "ueberschrift"
                    }

                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        OTextfeld {
                            objectName: "Importdatei"
                            platzhalter: "z. B. /srv/gdt/PVS2TCM.gdt"
                            text: ansicht.vm.importdatei
                            Layout.fillWidth: true
                            onTextEdited: ansicht.vm.importdatei = text
                        }

                        OButton {
                            objectName: "ImportWaehlen"
                            klassen: "flach"
                            symbol: "fa-folder-open"
                            enabled: ansicht.vm.importWaehlenCommand.canExecute
                            ToolTip.visible: hovered
                            ToolTip.text: "Datei wählen"
                            Accessible.name: "Datei wählen"
                            onClicked: ansicht.vm.importWaehlenCommand.execute()
                        }
                    }

                    OText {
                        text: "Datei an das Praxissystem (Export)"
                        klassen: "ueberschrift"
                    }

                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        OTextfeld {
                            objectName: "Exportdatei"
                            platzhalter: "z. B. /srv/gdt/TCM2PVS.gdt"
                            text: ansicht.vm.exportdatei
                            Layout.fillWidth: true
                            onTextEdited: ansicht.vm.exportdatei = text
                        }

                        OButton {
                            objectName: "ExportWaehlen"
                            klassen: "flach"
                            symbol: "fa-folder-open"
                            enabled: ansicht.vm.exportWaehlenCommand.canExecute
                            ToolTip.visible: hovered
                            ToolTip.text: "Datei wählen"
                            Accessible.name: "Datei wählen"
                            onClicked: ansicht.vm.exportWaehlenCommand.execute()
                        }
                    }

                    GridLayout {
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 4
                        Layout.fillWidth: true

                        OText {
                            text: "Zeichensatz (wenn die Datei keinen nennt)"
                            klassen: "ueberschrift"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                        }

                        OText {
                            text: "Eigene GDT-Kennung"
                            klassen: "ueberschrift"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                        }

                        OAuswahl {
                            objectName: "Zeichensatz"
                            model: ansicht.vm.zeichensaetze
                            rolle: "modelData"
                            gewaehlt: ansicht.vm.zeichensatz
                            eintragVorlage: eintraege.zeichensatz
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            onGewaehltWird: (eintrag) => ansicht.vm.zeichensatz = eintrag
                        }

                        OTextfeld {
                            objectName: "GdtId"
                            text: ansicht.vm.gdtId
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            onTextEdited: ansicht.vm.gdtId = text
                        }
                    }

                    OAnkreuzfeld {
                        objectName: "ImportdateiLoeschen"
                        text: "Datei vom Praxissystem nach dem Lesen löschen (empfohlen)"
                        checked: ansicht.vm.importdateiLoeschen
                        Layout.fillWidth: true
                        onToggled: ansicht.vm.importdateiLoeschen = checked
                    }
                }

                Karte {
                    objectName: "Arbeitsplatz"
                    symbol: "fa-id-card"
                    titel: "Dieser Arbeitsplatz"
                    abstand: 8

                    OText {
                        text: "Name (erscheint bei „zuletzt geändert an …“)"
                        klassen: "ueberschrift"
                    }

                    OTextfeld {
                        objectName: "Arbeitsplatzname"
                        platzhalter: ansicht.vm.arbeitsplatzVorschlag
                        text: ansicht.vm.arbeitsplatzname
                        Layout.fillWidth: true
                        onTextEdited: ansicht.vm.arbeitsplatzname = text
                    }
                }
            }
        }

        OKasten {
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 12

                OButton {
                    objectName: "Abbrechen"
                    klassen: "flach"
                    symbol: "fa-xmark"
                    text: "Abbrechen"
                    visible: ansicht.vm.ersterStart
                    enabled: ansicht.vm.abbrechenCommand.canExecute
                    onClicked: ansicht.vm.abbrechenCommand.execute()
                }

                Item {
                    Layout.fillWidth: true
                }

                OText {
                    id: fehlertext

                    objectName: "Fehler"
                    text: ansicht.vm.fehler
                    klassen: "klein"
                    color: Farben.rotBrush
                    wrapMode: Text.Wrap
                    // Wraps at 420; the layout takes the height of the wrapped lines.
                    Layout.preferredWidth: Math.min(420, fehlertext.implicitWidth)
                    Layout.alignment: Qt.AlignVCenter
                }

                OText {
                    objectName: "Erfolg"
                    text: ansicht.vm.erfolg
                    klassen: "klein"
                    color: Farben.gruenBrush
                    Layout.alignment: Qt.AlignVCenter
                }

                OButton {
                    objectName: "Speichern"
                    klassen: "haupt"
                    symbol: "fa-floppy-disk"
                    text: "Speichern"
                    enabled: ansicht.vm.speichernCommand.canExecute
                    onClicked: ansicht.vm.speichernCommand.execute()
                }
            }
        }
    }
}
