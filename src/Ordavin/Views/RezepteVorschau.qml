pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page's card of the chosen prescription: its actions, its sheets as they print, and its send
// history.
OKarte {
    id: karte

    required property RezepteSeiteViewModel vm

    objectName: "vorschaukarte"
    padding: 0
    leftPadding: 0
    topPadding: 0
    rightPadding: 0
    bottomPadding: 0
    Layout.fillWidth: true
    Layout.fillHeight: true

    ColumnLayout {
        anchors.fill: parent
        // Inside the card's frame, which the preview's background would cover otherwise.
        anchors.margins: 1
        spacing: 0

        Flow {
            objectName: "aktionen"
            visible: karte.vm.hatRezept
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.topMargin: 12
            Layout.rightMargin: 14
            Layout.bottomMargin: 12

            OButton {
                objectName: "drucken"
                klassen: "knopf"
                symbol: "fa-print"
                text: "Drucken …"
                enabled: karte.vm.druckenCommand.canExecute
                onClicked: karte.vm.druckenCommand.execute()
            }

            OButton {
                objectName: "senden"
                klassen: "knopf"
                symbol: "fa-paper-plane"
                text: "Senden\u00a0…"
                enabled: karte.vm.sendenCommand.canExecute
                onClicked: karte.vm.sendenCommand.execute()
            }

            OButton {
                objectName: "alsNeuesRezept"
                klassen: "knopf"
                symbol: "fa-copy"
                text: "Als neues Rezept übernehmen"
                visible: karte.vm.kannNeuesRezept
                enabled: karte.vm.alsNeuesRezeptCommand.canExecute
                ToolTip.visible: hovered
                ToolTip.text: "Ein neues Rezept für diesen Patienten mit denselben Arzneien beginnen"
                ToolTip.delay: 400
                onClicked: karte.vm.alsNeuesRezeptCommand.execute()
            }

            OButton {
                objectName: "inPapierkorb"
                klassen: "flach"
                symbol: "fa-trash-can"
                visible: !karte.vm.papierkorb
                enabled: karte.vm.inPapierkorbCommand.canExecute
                Accessible.name: "In den Papierkorb legen"
                ToolTip.visible: hovered
                ToolTip.text: "In den Papierkorb legen"
                ToolTip.delay: 400
                onClicked: karte.vm.inPapierkorbCommand.execute()
            }

            OButton {
                objectName: "zuruecklegen"
                klassen: "knopf"
                symbol: "fa-clock-rotate-left"
                text: "Zurücklegen"
                visible: karte.vm.papierkorb
                enabled: karte.vm.zuruecklegenCommand.canExecute
                onClicked: karte.vm.zuruecklegenCommand.execute()
            }
        }

        Rectangle {
            objectName: "vorschaubereich"
            color: Farben.fensterBrush
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            OLeer {
                objectName: "vorschauhinweis"
                visible: !karte.vm.hatRezept
                symbol: "fa-prescription"
                text: "Hier erscheint das gewählte Rezept so, wie es gedruckt wird – mit Drucken und Senden."
                textklassen: "leise klein"
                width: Math.min(stil.maxBreite, parent.width - 40)
                anchors.centerIn: parent
            }

            ScrollView {
                id: blaetter

                objectName: "blaetter"
                anchors.fill: parent
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                Column {
                    width: blaetter.availableWidth
                    // Each sheet keeps 16 below it, the last one too.
                    spacing: 16
                    topPadding: 16
                    bottomPadding: 32

                    Repeater {
                        model: karte.vm.seiten

                        delegate: OKasten {
                            id: blatt

                            required property Vorschauseite eintrag

                            objectName: "blatt"
                            klassen: "blatt"
                            padding: 0
                            leftPadding: 0
                            topPadding: 0
                            rightPadding: 0
                            bottomPadding: 0
                            // 380 wide; narrower only where the card leaves less room
                            // beside the scroll area's margins, so that no sheet is cut.
                            width: Math.min(380, blaetter.availableWidth - 40)
                            height: bild.seitenverhaeltnis > 0 ? width / bild.seitenverhaeltnis : 0
                            x: parent ? (parent.width - width) / 2 : 0

                            Bild {
                                id: bild

                                objectName: "seitenbild"
                                bild: blatt.eintrag ? blatt.eintrag.bild : undefined
                                anchors.fill: parent
                            }
                        }
                    }
                }
            }
        }

        Column {
            objectName: "versandverlauf"
            visible: karte.vm.versandverlauf.anzahl > 0
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.topMargin: 10
            Layout.rightMargin: 14
            Layout.bottomMargin: 10

            Repeater {
                model: karte.vm.versandverlauf

                delegate: RowLayout {
                    id: zeile

                    required property string display

                    objectName: "versandzeile"
                    width: parent ? parent.width : 0
                    spacing: 8

                    OSymbol {
                        name: "fa-envelope"
                        klassen: "klein leise"
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4
                    }

                    OText {
                        objectName: "versandtext"
                        text: zeile.display
                        klassen: "klein"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        Layout.bottomMargin: 2
                    }
                }
            }
        }
    }
}
