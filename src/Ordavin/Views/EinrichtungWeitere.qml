pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// Further workstations: the setup code that carries the access and the practice key to them.
Karte {
    id: karte

    required property EinrichtungViewModel vm

    objectName: "Weitere"
    symbol: "fa-computer"
    titel: "Weitere Arbeitsplätze"
    visible: karte.vm.zeigtWeitere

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
        visible: !karte.vm.code.hatCode
        enabled: karte.vm.codeZeigenCommand.canExecute
        Layout.alignment: Qt.AlignLeft
        onClicked: karte.vm.codeZeigenCommand.execute()
    }

    Codeanzeige {
        objectName: "Codebereich"
        code: karte.vm.code
        kopierenBefehl: karte.vm.codeKopierenCommand
        speichernBefehl: karte.vm.codeSpeichernCommand
        visible: karte.vm.code.hatCode
        Layout.fillWidth: true
    }

    RowLayout {
        objectName: "CodeHinweis"
        spacing: 6
        visible: karte.vm.hatCodeHinweis
        Layout.fillWidth: true

        OSymbol {
            name: "fa-triangle-exclamation"
            klassen: "klein"
            farbe: Farben.gelbBrush
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
        }

        OText {
            text: karte.vm.codeHinweis
            klassen: "klein"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    OText {
        objectName: "CodeMeldung"
        text: karte.vm.code.meldung
        visible: karte.vm.code.hatMeldung
        klassen: "klein leise"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
