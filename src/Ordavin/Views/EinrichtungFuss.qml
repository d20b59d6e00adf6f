pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// The footer: "Abbrechen" in the first setup, the error or success line, and "Speichern".
OKasten {
    id: fuss

    required property EinrichtungViewModel vm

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
            visible: fuss.vm.ersterStart
            enabled: fuss.vm.abbrechenCommand.canExecute
            onClicked: fuss.vm.abbrechenCommand.execute()
        }

        Item {
            Layout.fillWidth: true
        }

        OText {
            id: fehlertext

            objectName: "Fehler"
            text: fuss.vm.fehler
            klassen: "klein"
            color: Farben.rotBrush
            wrapMode: Text.Wrap
            // Wraps at 420; the layout takes the height of the wrapped lines.
            Layout.preferredWidth: Math.min(420, fehlertext.implicitWidth)
            Layout.alignment: Qt.AlignVCenter
        }

        OText {
            objectName: "Erfolg"
            text: fuss.vm.erfolg
            klassen: "klein"
            color: Farben.gruenBrush
            Layout.alignment: Qt.AlignVCenter
        }

        OButton {
            objectName: "Speichern"
            klassen: "haupt"
            symbol: "fa-floppy-disk"
            text: "Speichern"
            enabled: fuss.vm.speichernCommand.canExecute
            onClicked: fuss.vm.speichernCommand.execute()
        }
    }
}
