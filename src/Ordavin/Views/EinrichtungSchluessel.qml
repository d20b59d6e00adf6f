pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// The practice key of this workstation is missing or not the practice's.
OKasten {
    id: warnung

    required property EinrichtungViewModel vm

    objectName: "Schluesselwarnung"
    klassen: "warnung"
    visible: warnung.vm.schluesselProblem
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
                text: warnung.vm.schluesselTitel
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
                enabled: warnung.vm.schluesselNeuAnlegenCommand.canExecute
                Layout.alignment: Qt.AlignVCenter
                onClicked: warnung.vm.schluesselNeuAnlegenCommand.execute()
            }
        }
    }
}
