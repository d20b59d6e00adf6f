pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The editor's footer: "Abbrechen", the note of a running save, and the closing actions.
OKasten {
    id: fuss

    required property RezeptViewModel vm

    klassen: "fuss"
    Layout.fillWidth: true

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        OButton {
            objectName: "abbrechen"
            klassen: "flach"
            symbol: "fa-xmark"
            text: "Abbrechen"
            enabled: fuss.vm !== null && fuss.vm.abbrechenCommand.canExecute
            onClicked: fuss.vm.abbrechenCommand.execute()
        }

        OText {
            objectName: "speichertHinweis"
            text: "Wird gespeichert …"
            klassen: "leise"
            visible: fuss.vm !== null && fuss.vm.speichert
        }

        Item {
            Layout.fillWidth: true
        }

        OButton {
            objectName: "alsFavoritSpeichern"
            klassen: "knopf"
            symbol: "fa-star"
            text: "Als Favorit speichern"
            visible: fuss.vm !== null && fuss.vm.kannBearbeiten
            enabled: fuss.vm !== null && !fuss.vm.keinePositionen
                     && fuss.vm.alsFavoritSpeichernCommand.canExecute
            onClicked: fuss.vm.alsFavoritSpeichernCommand.execute()
        }

        OButton {
            objectName: "senden"
            klassen: "knopf"
            symbol: "fa-paper-plane"
            text: "Senden\u00a0…"
            enabled: fuss.vm !== null && fuss.vm.kannAbschliessen
                     && fuss.vm.sendenCommand.canExecute
            ToolTip.visible: hovered
            ToolTip.text: "Speichern und per E-Mail an die Apotheke senden (Strg+E)"
            onClicked: fuss.vm.sendenCommand.execute()
        }

        OButton {
            objectName: "drucken"
            klassen: "knopf"
            symbol: "fa-print"
            text: "Drucken …"
            enabled: fuss.vm !== null && fuss.vm.kannAbschliessen
                     && fuss.vm.druckenCommand.canExecute
            ToolTip.visible: hovered
            ToolTip.text: "Speichern und drucken (Strg+P)"
            onClicked: fuss.vm.druckenCommand.execute()
        }

        OButton {
            objectName: "speichern"
            klassen: "haupt"
            symbol: "fa-floppy-disk"
            text: "Speichern"
            enabled: fuss.vm !== null && fuss.vm.kannSpeichern
                     && fuss.vm.speichernCommand.canExecute
            ToolTip.visible: hovered
            ToolTip.text: "Speichern und das Rezept an das Praxissystem melden (Strg+S)"
            onClicked: fuss.vm.speichernCommand.execute()
        }
    }
}
