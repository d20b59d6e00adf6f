import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The card "PDF der Rezepte ablegen": the folder for the PDF of every saved prescription.
OKarte {
    id: karte

    required property PraxisSeiteViewModel vm

    enabled: karte.vm !== null && karte.vm.geladen
    leftPadding: 20
    topPadding: 20
    rightPadding: 20
    bottomPadding: 20
    Layout.fillWidth: true

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Kartenkopf {
            symbol: "fa-file-pdf"
            text: "PDF der Rezepte ablegen"
        }

        OText {
            text: "Jedes gespeicherte Rezept kommt zusätzlich als PDF in diesen Ordner – am besten ein Ordner auf dem Server, den alle Arbeitsplätze erreichen. Leer lassen, wenn keine PDFs abgelegt werden sollen."
            klassen: "leise"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            OTextfeld {
                objectName: "pdfOrdner"
                text: karte.vm ? karte.vm.pdfOrdner : ""
                platzhalter: "z. B. /mnt/praxisserver/Rezepte"
                Layout.fillWidth: true
                onTextEdited: karte.vm.pdfOrdner = text
            }

            OButton {
                objectName: "ordnerWaehlen"
                klassen: "flach"
                symbol: "fa-folder-open"
                enabled: karte.vm !== null && karte.vm.ordnerWaehlenCommand.canExecute
                ToolTip.visible: hovered
                ToolTip.text: "Ordner wählen"
                onClicked: karte.vm.ordnerWaehlenCommand.execute()
            }
        }

        OAnkreuzfeld {
            objectName: "pdfVerweis"
            text: "Das PDF im Praxissystem zum Patienten legen (Verweis in der Rückmeldung)"
            checked: karte.vm !== null && karte.vm.pdfVerweis
            enabled: karte.vm !== null && karte.vm.hatPdfOrdner
            Layout.fillWidth: true
            onToggled: karte.vm.pdfVerweis = checked
        }
    }
}
