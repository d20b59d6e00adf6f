pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// The card of the practice database: the setup code of another workstation, the access, its check, and
// the offer to make this computer the database machine.
Karte {
    id: karte

    required property EinrichtungViewModel vm

    objectName: "Datenbankkarte"
    symbol: "fa-database"
    titel: "Datenbank der Praxis"

    OText {
        text: "Alle Arbeitsplätze speichern ihre Rezepte in derselben Datenbank. Sie läuft auf einem Rechner der Praxis, der immer an ist (meist dem Server des Praxissystems)."
        klassen: "leise"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    EinrichtungCodeuebernahme {
        vm: karte.vm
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
            text: karte.vm.server
            Layout.fillWidth: true
            onTextEdited: karte.vm.server = text
        }

        OZahlfeld {
            objectName: "Port"
            wert: karte.vm.port
            minimum: 1
            maximum: 65535
            schritt: 1
            format: "0"
            Layout.fillWidth: false
            Layout.preferredWidth: 140
            onGeaendert: (wert) => karte.vm.port = wert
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
            text: karte.vm.benutzer
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            onTextEdited: karte.vm.benutzer = text
        }

        OTextfeld {
            objectName: "Kennwort"
            kennwort: true
            text: karte.vm.kennwort
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            onTextEdited: karte.vm.kennwort = text
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }

        OText {
            objectName: "KennwortHinweis"
            text: karte.vm.kennwortHinweis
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
            enabled: karte.vm.pruefenCommand.canExecute && !karte.vm.prueft
            onClicked: karte.vm.pruefenCommand.execute()
        }

        OChip {
            objectName: "Verbunden"
            ton: "gruen"
            symbol: "fa-check"
            text: "Verbunden"
            visible: karte.vm.pruefungOk
            Layout.alignment: Qt.AlignVCenter
        }
    }

    OText {
        objectName: "Pruefergebnis"
        text: karte.vm.pruefergebnis
        visible: karte.vm.hatPruefung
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
        visible: karte.vm.kannDatenbankrechner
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
                enabled: karte.vm.datenbankrechnerStartenCommand.canExecute
                Layout.alignment: Qt.AlignVCenter
                onClicked: karte.vm.datenbankrechnerStartenCommand.execute()
            }
        }
    }
}
