import QtQuick
import QtQuick.Layouts
import Ordavin

// A setup code on display: masked until "Anzeigen", selectable when shown, with the buttons to show or
// hide, copy and save it. What it shows is the code view model's `anzeige`, never the code itself.
ColumnLayout {
    id: anzeige

    required property EinrichtungscodeViewModel code
    required property Befehl kopierenBefehl
    required property Befehl speichernBefehl

    spacing: 8

    OKasten {
        klassen: "vorlage"
        leftPadding: 10
        topPadding: 10
        rightPadding: 10
        bottomPadding: 10
        Layout.fillWidth: true

        Codetext {
            objectName: "Code"
            text: anzeige.code.anzeige
            width: parent.width
        }
    }

    Flow {
        spacing: 8
        Layout.fillWidth: true

        OButton {
            objectName: "CodeUmschalten"
            klassen: "knopf"
            symbol: "fa-eye"
            text: anzeige.code.zeigenText
            enabled: anzeige.code.umschaltenCommand.canExecute
            onClicked: anzeige.code.umschaltenCommand.execute()
        }

        OButton {
            objectName: "CodeKopieren"
            klassen: "knopf"
            symbol: "fa-copy"
            text: "Kopieren"
            enabled: anzeige.kopierenBefehl.canExecute
            onClicked: anzeige.kopierenBefehl.execute()
        }

        OButton {
            objectName: "CodeSpeichern"
            klassen: "knopf"
            symbol: "fa-floppy-disk"
            text: "Als Datei speichern …"
            enabled: anzeige.speichernBefehl.canExecute
            onClicked: anzeige.speichernBefehl.execute()
        }
    }
}
