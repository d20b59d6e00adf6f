pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// Taking over the setup code of another workstation: pasted or from a file.
OKasten {
    id: uebernahme

    required property EinrichtungViewModel vm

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
                text: uebernahme.vm.codeEingabe
                Layout.fillWidth: true
                onTextEdited: uebernahme.vm.codeEingabe = text
            }

            OButton {
                objectName: "CodeUebernehmen"
                klassen: "knopf"
                symbol: "fa-paste"
                text: "Übernehmen"
                enabled: uebernahme.vm.codeUebernehmenCommand.canExecute
                onClicked: uebernahme.vm.codeUebernehmenCommand.execute()
            }

            OButton {
                objectName: "CodeAusDatei"
                klassen: "flach"
                symbol: "fa-folder-open"
                enabled: uebernahme.vm.codeAusDateiCommand.canExecute
                ToolTip.visible: hovered
                ToolTip.text: "Einrichtungscode aus einer Datei"
                Accessible.name: "Einrichtungscode aus einer Datei"
                onClicked: uebernahme.vm.codeAusDateiCommand.execute()
            }
        }

        Statuszeile {
            objectName: "CodeStatus"
            visible: uebernahme.vm.hatCodeMeldung
            gut: uebernahme.vm.codeOk
            text: uebernahme.vm.codeMeldung
            Layout.fillWidth: true
        }
    }
}
