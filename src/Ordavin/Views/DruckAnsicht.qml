pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The print dialog: the page preview on the left, template, printer, tray and copies on the right,
// PDF, cancel and print below. Enter prints while printing is possible; Escape cancels.
Item {
    id: ansicht

    required property DruckViewModel vm

    Fokusfolger {
        bereich: einstellungen
    }

    DruckEintraege {
        id: eintraege
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: ansicht.vm.kannDrucken
        onActivated: ansicht.vm.druckenCommand.execute()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            Column {
                spacing: 2

                OText {
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    objectName: "untertitel"
                    text: ansicht.vm.untertitel
                    klassen: "leise"
                }
            }
        }

        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                color: Farben.fensterBrush
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true

                OLeer {
                    objectName: "vorschauLaedt"
                    symbol: "fa-print"
                    zusatz: "Die Vorschau wird erstellt …"
                    visible: ansicht.vm.laedtVorschau
                    anchors.centerIn: parent
                }

                ScrollView {
                    id: vorschau

                    objectName: "vorschau"
                    anchors.fill: parent
                    contentWidth: availableWidth

                    Column {
                        width: vorschau.availableWidth
                        topPadding: 20
                        bottomPadding: 20
                        spacing: 18

                        Repeater {
                            model: ansicht.vm.seiten

                            delegate: OKasten {
                                id: blatt

                                required property var modelData

                                objectName: "blatt"
                                klassen: "blatt"
                                padding: 0
                                width: ansicht.vm.vorschaubreite
                                height: seite.seitenverhaeltnis > 0 ? width / seite.seitenverhaeltnis : 0
                                anchors.horizontalCenter: parent.horizontalCenter

                                Bild {
                                    id: seite

                                    bild: blatt.modelData
                                    anchors.fill: parent
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                color: Farben.randBrush
                implicitWidth: 1
                Layout.fillHeight: true
            }

            ScrollView {
                id: einstellungen

                contentWidth: availableWidth
                Layout.preferredWidth: 340
                Layout.fillHeight: true

                ColumnLayout {
                    x: 20
                    y: 20
                    width: einstellungen.availableWidth - 40
                    spacing: 6

                    ColumnLayout {
                        objectName: "vorlagenbereich"
                        visible: ansicht.vm.hatVorlagen
                        spacing: 6
                        Layout.fillWidth: true
                        Layout.bottomMargin: 10

                        OText {
                            text: "Druckvorlage"
                            klassen: "ueberschrift"
                        }

                        OAuswahl {
                            objectName: "Vorlagenwahl"
                            model: ansicht.vm.vorlagen
                            gewaehlt: ansicht.vm.ausgewaehlteVorlage
                            eintragVorlage: eintraege.name
                            enabled: !ansicht.vm.arbeitet
                            Layout.fillWidth: true
                            onGewaehltWird: (eintrag) => ansicht.vm.ausgewaehlteVorlage = eintrag
                        }
                    }

                    OText {
                        text: "Drucker"
                        klassen: "ueberschrift"
                    }

                    OAuswahl {
                        objectName: "Druckerwahl"
                        model: ansicht.vm.druckerliste
                        gewaehlt: ansicht.vm.ausgewaehlterDrucker
                        eintragVorlage: eintraege.drucker
                        platzhalter: "Kein Drucker"
                        enabled: !ansicht.vm.arbeitet
                        Layout.fillWidth: true
                        onGewaehltWird: (eintrag) => ansicht.vm.ausgewaehlterDrucker = eintrag
                    }

                    OText {
                        objectName: "druckerSuche"
                        text: "Die Drucker werden gesucht …"
                        klassen: "leise klein"
                        visible: ansicht.vm.laedtDrucker
                    }

                    OText {
                        text: "Papierfach"
                        klassen: "ueberschrift"
                        Layout.topMargin: 10
                    }

                    OAuswahl {
                        objectName: "Fachwahl"
                        model: ansicht.vm.faecher
                        gewaehlt: ansicht.vm.ausgewaehltesFach
                        eintragVorlage: eintraege.name
                        enabled: !ansicht.vm.arbeitet
                        Layout.fillWidth: true
                        onGewaehltWird: (eintrag) => ansicht.vm.ausgewaehltesFach = eintrag
                    }

                    OText {
                        text: "Exemplare"
                        klassen: "ueberschrift"
                        Layout.topMargin: 10
                    }

                    OZahlfeld {
                        objectName: "Exemplare"
                        wert: ansicht.vm.exemplare
                        minimum: 1
                        maximum: 9
                        schritt: 1
                        format: "0"
                        enabled: !ansicht.vm.arbeitet
                        Layout.preferredWidth: 130
                        Layout.alignment: Qt.AlignLeft
                        onGeaendert: (wert) => ansicht.vm.exemplare = wert
                    }

                    OKasten {
                        objectName: "druckerhinweis"
                        klassen: "hinweis"
                        visible: ansicht.vm.hatDruckerhinweis
                        Layout.fillWidth: true
                        Layout.topMargin: 12

                        Meldungszeile {
                            width: parent.width
                            symbol: "fa-circle-info"
                            farbe: Farben.blauBrush
                            text: ansicht.vm.druckerhinweis
                        }
                    }

                    OKasten {
                        objectName: "schriftwarnung"
                        klassen: "hinweis"
                        visible: ansicht.vm.schriftwarnung !== ""
                        Layout.fillWidth: true
                        Layout.topMargin: 12

                        Meldungszeile {
                            width: parent.width
                            symbol: "fa-triangle-exclamation"
                            farbe: Farben.blauBrush
                            text: ansicht.vm.schriftwarnung
                        }
                    }

                    OKasten {
                        objectName: "fehler"
                        klassen: "fehler"
                        visible: ansicht.vm.hatFehler
                        Layout.fillWidth: true
                        Layout.topMargin: 12

                        Meldungszeile {
                            width: parent.width
                            symbol: "fa-triangle-exclamation"
                            farbe: Farben.rotBrush
                            text: ansicht.vm.fehler
                        }
                    }

                    OText {
                        text: ansicht.vm.erklaerung
                        klassen: "leise klein"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        Layout.bottomMargin: 20
                    }
                }
            }
        }

        OKasten {
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 10

                OButton {
                    objectName: "pdf"
                    klassen: "flach"
                    symbol: "fa-file-pdf"
                    text: "Als PDF speichern …"
                    enabled: !ansicht.vm.arbeitet
                    onClicked: ansicht.vm.alsPdfSpeichernCommand.execute()
                }

                Item {
                    Layout.fillWidth: true
                }

                OText {
                    objectName: "wirdGedruckt"
                    text: "Wird gedruckt …"
                    klassen: "leise klein"
                    visible: ansicht.vm.arbeitet
                    Layout.alignment: Qt.AlignVCenter
                }

                OButton {
                    objectName: "abbrechen"
                    klassen: "knopf"
                    text: "Abbrechen"
                    onClicked: ansicht.vm.abbrechenCommand.execute()
                }

                OButton {
                    objectName: "drucken"
                    klassen: "haupt"
                    symbol: "fa-print"
                    text: "Drucken"
                    enabled: ansicht.vm.kannDrucken
                    onClicked: ansicht.vm.druckenCommand.execute()
                }
            }
        }
    }
}
