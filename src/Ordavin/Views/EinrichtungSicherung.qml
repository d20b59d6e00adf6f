pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// The backups: the last nightly one, a backup by hand and a restore.
Karte {
    id: karte

    required property EinrichtungViewModel vm

    objectName: "Datensicherung"
    symbol: "fa-box-archive"
    titel: "Datensicherung"
    visible: karte.vm.zeigtWeitere
    kopfzusatz: [
        OChip {
            objectName: "Gesichert"
            ton: "gruen"
            symbol: "fa-check"
            text: "Gesichert"
            visible: karte.vm.sicherungOk
            Layout.alignment: Qt.AlignVCenter
        },
        OChip {
            objectName: "Fehlgeschlagen"
            ton: "rot"
            symbol: "fa-xmark"
            text: "Fehlgeschlagen"
            visible: karte.vm.sicherungFehlgeschlagen
            Layout.alignment: Qt.AlignVCenter
        },
        OChip {
            objectName: "KeineSicherung"
            ton: "gelb"
            symbol: "fa-triangle-exclamation"
            text: "Keine nächtliche Sicherung"
            visible: karte.vm.sicherungFehlt
            Layout.alignment: Qt.AlignVCenter
        }
    ]

    OText {
        objectName: "SicherungText"
        text: karte.vm.sicherungText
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
            enabled: karte.vm.jetztSichernCommand.canExecute && !karte.vm.sichertGerade
            onClicked: karte.vm.jetztSichernCommand.execute()
        }

        OButton {
            objectName: "Zurueckspielen"
            klassen: "knopf"
            symbol: "fa-rotate-left"
            text: "Sicherung zurückspielen …"
            enabled: karte.vm.zurueckspielenCommand.canExecute && !karte.vm.sichertGerade
            onClicked: karte.vm.zurueckspielenCommand.execute()
        }
    }

    Statuszeile {
        objectName: "SicherungStatus"
        visible: karte.vm.hatSicherungMeldung
        gut: karte.vm.sicherungMeldungOk
        text: karte.vm.sicherungMeldung
        Layout.fillWidth: true
    }
}
