import QtQuick
import QtQuick.Layouts
import Ordavin

// The footer of the small master-data dialogs: the error text on the left, "Abbrechen" and "Speichern" on
// the right. "Speichern" is off while its command runs.
OKasten {
    id: fuss

    required property DialogViewModel vm
    required property Befehl speichernBefehl
    required property Befehl abbrechenBefehl
    property real fehlerbreite: 280

    klassen: "fuss"

    RowLayout {
        width: parent.width
        spacing: 10

        OText {
            objectName: "Fehlertext"
            text: fuss.vm.fehler
            klassen: "klein"
            color: Farben.rotBrush
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.maximumWidth: fuss.fehlerbreite
            Layout.alignment: Qt.AlignVCenter
        }

        Item {
            Layout.fillWidth: true
        }

        OButton {
            objectName: "Abbrechen"
            klassen: "knopf"
            text: "Abbrechen"
            onClicked: fuss.abbrechenBefehl.execute()
        }

        OButton {
            objectName: "Speichern"
            klassen: "haupt"
            text: "Speichern"
            enabled: fuss.speichernBefehl.canExecute
            onClicked: fuss.speichernBefehl.execute()
        }
    }
}
