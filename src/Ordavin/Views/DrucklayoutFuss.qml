pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// The designer's footer: the note and the error line, "Abbrechen" and "Speichern".
OKasten {
    id: fuss

    required property DrucklayoutViewModel vm

    klassen: "fuss"
    Layout.fillWidth: true

    RowLayout {
        width: parent.width
        spacing: 16

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            Meldungszeile {
                objectName: "Hinweiszeile"
                symbol: "fa-circle-info"
                farbe: Farben.blauBrush
                text: fuss.vm.hinweis
                visible: fuss.vm.hatHinweis
                spacing: 8
                Layout.fillWidth: true
            }

            Meldungszeile {
                objectName: "Fehlerzeile"
                symbol: "fa-triangle-exclamation"
                farbe: Farben.rotBrush
                text: fuss.vm.fehler
                visible: fuss.vm.hatFehler
                spacing: 8
                Layout.fillWidth: true
            }
        }

        Row {
            spacing: 10

            OButton {
                objectName: "Abbrechen"
                klassen: "knopf"
                text: "Abbrechen"
                onClicked: fuss.vm.abbrechenCommand.execute()
            }

            OButton {
                objectName: "Speichern"
                klassen: "haupt"
                symbol: "fa-floppy-disk"
                text: "Speichern"
                enabled: !fuss.vm.speichert && fuss.vm.speichernCommand.canExecute
                onClicked: fuss.vm.speichernCommand.execute()
            }
        }
    }
}
