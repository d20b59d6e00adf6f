pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The GDT exchange with the practice system: the two files, their character set and the own GDT id.
Karte {
    id: karte

    required property EinrichtungViewModel vm

    objectName: "Gdt"
    symbol: "fa-file-import"
    titel: "GDT-Schnittstelle zum Praxissystem"

    EinrichtungEintraege {
        id: eintraege
    }

    OText {
        text: "Dieselben Dateien wie in der GDT-Einstellung des Praxissystems – bei einem Umstieg am einfachsten die, die bisher Sorvenic benutzt hat."
        klassen: "leise"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    OKasten {
        objectName: "GdtHinweis"
        klassen: "hinweis"
        visible: karte.vm.hatGdtHinweis
        Layout.fillWidth: true

        Meldungszeile {
            width: parent.width
            symbol: "fa-circle-info"
            farbe: Farben.blauBrush
            text: karte.vm.gdtHinweis
        }
    }

    OText {
        text: "Datei vom Praxissystem (Import)"
        klassen: "ueberschrift"
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        OTextfeld {
            objectName: "Importdatei"
            platzhalter: "z. B. /srv/gdt/PVS2TCM.gdt"
            text: karte.vm.importdatei
            Layout.fillWidth: true
            onTextEdited: karte.vm.importdatei = text
        }

        OButton {
            objectName: "ImportWaehlen"
            klassen: "flach"
            symbol: "fa-folder-open"
            enabled: karte.vm.importWaehlenCommand.canExecute
            ToolTip.visible: hovered
            ToolTip.text: "Datei wählen"
            Accessible.name: "Datei wählen"
            onClicked: karte.vm.importWaehlenCommand.execute()
        }
    }

    OText {
        text: "Datei an das Praxissystem (Export)"
        klassen: "ueberschrift"
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        OTextfeld {
            objectName: "Exportdatei"
            platzhalter: "z. B. /srv/gdt/TCM2PVS.gdt"
            text: karte.vm.exportdatei
            Layout.fillWidth: true
            onTextEdited: karte.vm.exportdatei = text
        }

        OButton {
            objectName: "ExportWaehlen"
            klassen: "flach"
            symbol: "fa-folder-open"
            enabled: karte.vm.exportWaehlenCommand.canExecute
            ToolTip.visible: hovered
            ToolTip.text: "Datei wählen"
            Accessible.name: "Datei wählen"
            onClicked: karte.vm.exportWaehlenCommand.execute()
        }
    }

    GridLayout {
        columns: 2
        columnSpacing: 12
        rowSpacing: 4
        Layout.fillWidth: true

        OText {
            text: "Zeichensatz (wenn die Datei keinen nennt)"
            klassen: "ueberschrift"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }

        OText {
            text: "Eigene GDT-Kennung"
            klassen: "ueberschrift"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }

        OAuswahl {
            objectName: "Zeichensatz"
            model: karte.vm.zeichensaetze
            rolle: "modelData"
            gewaehlt: karte.vm.zeichensatz
            eintragVorlage: eintraege.zeichensatz
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            onGewaehltWird: (eintrag) => karte.vm.zeichensatz = eintrag
        }

        OTextfeld {
            objectName: "GdtId"
            text: karte.vm.gdtId
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            onTextEdited: karte.vm.gdtId = text
        }
    }

    OAnkreuzfeld {
        objectName: "ImportdateiLoeschen"
        text: "Datei vom Praxissystem nach dem Lesen löschen (empfohlen)"
        checked: karte.vm.importdateiLoeschen
        Layout.fillWidth: true
        onToggled: karte.vm.importdateiLoeschen = checked
    }
}
