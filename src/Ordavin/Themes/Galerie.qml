import QtQuick
import QtQuick.Layouts
import Ordavin

// Every icon and every styled control on one page, to look at in light and dark.
OFenster {
    id: galerie

    width: 1180
    height: inhalt.implicitHeight + 48
    title: "Galerie"

    ColumnLayout {
        id: inhalt

        x: 24
        y: 24
        width: galerie.width - 48
        spacing: 14

        OText {
            klassen: "seitentitel"
            text: "Galerie"
        }

        OText {
            klassen: "ueberschrift"
            text: "SYMBOLE"
        }

        OKarte {
            Layout.fillWidth: true
            leftPadding: 16
            topPadding: 16
            rightPadding: 16
            bottomPadding: 16

            Grid {
                columns: 10
                spacing: 6

                Repeater {
                    model: Symbole.namen

                    delegate: Column {
                        id: eintrag

                        required property string modelData

                        width: 104
                        spacing: 4

                        Row {
                            spacing: 8
                            anchors.horizontalCenter: parent.horizontalCenter

                            OSymbol {
                                name: eintrag.modelData
                                klassen: "gross"
                                width: implicitWidth
                                height: implicitHeight
                            }

                            OSymbol {
                                name: eintrag.modelData
                                width: implicitWidth
                                height: implicitHeight
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }

                        OText {
                            text: eintrag.modelData.substring(3)
                            klassen: "klein leise"
                            width: eintrag.width
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideMiddle
                        }
                    }
                }
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "KNÖPFE"
        }

        RowLayout {
            spacing: 10

            OButton {
                klassen: "haupt"
                text: "Speichern"
                symbol: "fa-floppy-disk"
            }
            OButton {
                klassen: "haupt"
                text: "Gesperrt"
                enabled: false
            }
            OButton {
                text: "Drucken"
                symbol: "fa-print"
            }
            OButton {
                text: "Gesperrt"
                enabled: false
            }
            OButton {
                klassen: "knopf klein"
                text: "Klein"
                symbol: "fa-plus"
            }
            OButton {
                klassen: "knopf"
                text: "Umschalter an"
                checkable: true
                checked: true
            }
            OButton {
                klassen: "flach"
                text: "Flach"
                symbol: "fa-xmark"
            }
            OButton {
                klassen: "link"
                text: "Verweis"
            }
            OButton {
                klassen: "flach"
                symbol: "fa-gear"
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "EINGABEN"
        }

        // Number fields hold a number or undefined; `geaendert` reports every change for the view
        // model, which the field then shows again through `wert`. Choice boxes list the row objects
        // of an Objektliste (`model`), show `gewaehlt` and report a choice through `gewaehltWird`.
        RowLayout {
            spacing: 16

            OZahlfeld {
                id: exemplare

                wert: 2
                minimum: 1
                maximum: 9
                format: "0"
                Layout.preferredWidth: 130
                onGeaendert: (wert) => exemplare.wert = wert
            }
            OZahlfeld {
                id: breite

                wert: 12.5
                minimum: 0
                maximum: 300
                schritt: 0.5
                format: "0.# mm"
                Layout.preferredWidth: 150
                onGeaendert: (wert) => breite.wert = wert
            }
            OZahlfeld {
                id: staerke

                minimum: 0.1
                maximum: 10
                schritt: 0.25
                format: "0.## pt"
                platzhalter: "1 pt"
                Layout.preferredWidth: 150
                onGeaendert: (wert) => staerke.wert = wert
            }
            OZahlfeld {
                wert: 3
                format: "0"
                enabled: false
                Layout.preferredWidth: 130
            }
            OAuswahl {
                platzhalter: "Kein Drucker"
                Layout.preferredWidth: 240
            }
        }

        // Text boxes show their watermark while empty; "fehler" frames them red. A password box masks
        // every character; the multi-line box keeps its height and scrolls.
        RowLayout {
            spacing: 16

            OTextfeld {
                platzhalter: "z. B. Dr. med. Anna Berger"
                Layout.preferredWidth: 220
            }
            OTextfeld {
                text: "praxis@dr-berger"
                klassen: "fehler"
                Layout.preferredWidth: 200
            }
            OVorschlagfeld {
                objectName: "galerieVorschlagfeld"
                text: "Arial"
                vorschlaege: ["Arial", "Calibri", "Times New Roman"]
                Layout.preferredWidth: 180
            }
            OTextfeld {
                text: "geheim"
                kennwort: true
                Layout.preferredWidth: 160
            }
            OTextfeld {
                text: "Gesperrt"
                enabled: false
                Layout.preferredWidth: 140
            }
            OTextbereich {
                text: "Lindenstraße 12\n79098 Freiburg\nTel. 0761 123456"
                Layout.preferredWidth: 260
                Layout.preferredHeight: 76
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "AUSWAHL UND MARKEN"
        }

        RowLayout {
            spacing: 10

            OSegmentleiste {
                OSegment {
                    text: "Rohdroge"
                    checked: true
                }
                OSegment {
                    text: "Granulat"
                }
                OSegment {
                    text: "Tropfen"
                }
            }

            OSegmentleiste {
                OSegment {
                    text: "Einzeln"
                }
            }

            Row {
                spacing: 2

                OButton {
                    klassen: "flach klein"
                    symbol: "fa-arrow-up"
                }
                Trennstrich {
                }
                OButton {
                    klassen: "flach klein"
                    symbol: "fa-copy"
                }
            }

            OChip {
                text: "Neutral"
            }
            OChip {
                ton: "gruen"
                text: "Gesendet"
                symbol: "fa-check"
            }
            OChip {
                ton: "gelb"
                text: "Prüfen"
                symbol: "fa-triangle-exclamation"
            }
            OChip {
                ton: "rot"
                text: "Fehler"
                symbol: "fa-circle-xmark"
            }
            OChip {
                ton: "blau"
                text: "Hinweis"
                symbol: "fa-circle-info"
            }
            OChip {
                ton: "marke"
                text: "Altrezept"
                symbol: "fa-clock-rotate-left"
            }
        }

        // Check boxes wrap their text to the width they get; disabled, they keep showing their tick.
        RowLayout {
            spacing: 24

            OAnkreuzfeld {
                text: "Angekreuzt"
                checked: true
            }
            OAnkreuzfeld {
                text: "Nicht angekreuzt"
            }
            OAnkreuzfeld {
                text: "Gesperrt, angekreuzt"
                checked: true
                enabled: false
            }
            OAnkreuzfeld {
                text: "Gesperrt"
                enabled: false
            }
            OAnkreuzfeld {
                text: "Ein langer Text bricht neben dem Kästchen um, statt über den Rand hinauszulaufen."
                checked: true
                Layout.preferredWidth: 260
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "TEXTE"
        }

        GridLayout {
            columns: 4
            columnSpacing: 24
            rowSpacing: 6

            OText {
                klassen: "titel"
                text: "Titel"
            }
            OText {
                klassen: "fett"
                text: "Fett"
            }
            OText {
                text: "Gewöhnlicher Text"
            }
            OText {
                klassen: "leise"
                text: "Leiser Text"
            }
            OText {
                klassen: "leise klein"
                text: "Leise und klein"
            }
            OText {
                klassen: "marke"
                text: "Markentext"
            }
            OText {
                klassen: "code"
                text: "Code 0123456789"
            }
            Row {
                spacing: 8

                OSymbol {
                    name: "fa-leaf"
                    klassen: "marke"
                    width: implicitWidth
                    height: implicitHeight
                }
                OSymbol {
                    name: "fa-leaf"
                    klassen: "leise klein"
                    width: implicitWidth
                    height: implicitHeight
                }
                OSymbol {
                    name: "fa-gibt-es-nicht"
                    width: 16
                    height: 16
                }
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "FLÄCHEN"
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 4
            columnSpacing: 16
            rowSpacing: 16

            Repeater {
                model: [["hinweis", "Ein Hinweis"], ["warnung", "Eine Warnung"], ["fehler", "Ein Fehler"],
                    ["erfolg", "Gespeichert"]]

                delegate: OKasten {
                    id: meldung

                    required property var modelData

                    klassen: modelData[0]
                    Layout.fillWidth: true

                    OText {
                        text: meldung.modelData[1]
                        umgebung: meldung.stil
                    }
                }
            }

            OKarte {
                Layout.fillWidth: true
                Layout.preferredHeight: 110
                leftPadding: 16
                topPadding: 16

                OText {
                    text: "Karte"
                }
            }

            OKasten {
                klassen: "karte treffer"
                Layout.fillWidth: true
                Layout.preferredHeight: 110

                OText {
                    text: "Karte mit Treffern"
                }
            }

            OKasten {
                klassen: "blatt"
                Layout.fillWidth: true
                Layout.preferredHeight: 110
                leftPadding: 16
                topPadding: 16

                Text {
                    text: "Blatt"
                    color: "black"
                }
            }

            OKasten {
                klassen: "vorlage"
                Layout.fillWidth: true

                OText {
                    text: "Vorlage"
                }
            }

            ColumnLayout {
                Layout.columnSpan: 2
                Layout.fillWidth: true
                spacing: 0

                OKasten {
                    klassen: "kopf"
                    Layout.fillWidth: true

                    OText {
                        klassen: "titel"
                        text: "Kopf"
                    }
                }
                OKasten {
                    klassen: "markenstreifen"
                    Layout.fillWidth: true
                }
                OKasten {
                    klassen: "positionszeile"
                    Layout.fillWidth: true

                    OText {
                        text: "Positionszeile"
                    }
                }
                OKasten {
                    klassen: "fuss"
                    Layout.fillWidth: true

                    OText {
                        text: "Fuß"
                    }
                }
            }

            OKasten {
                klassen: "seitenleiste"
                Layout.fillWidth: true
                Layout.fillHeight: true

                OText {
                    text: "Seitenleiste"
                }
            }

            OKarte {
                Layout.fillWidth: true
                Layout.fillHeight: true

                OLeer {
                    anchors.centerIn: parent
                    symbol: "fa-list"
                    text: "Keine Rezepte"
                    zusatz: "Hier erscheinen die Rezepte des Patienten."
                }
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "AUFKLAPPEN UND FARBEN"
        }

        // An expander starts collapsed; a flyout opens below its button, right edges aligned; colour
        // swatches are round, 26 × 26, with the colour's name as tooltip.
        Row {
            spacing: 24

            OAufklappbereich {
                titel: "Zugeklappt"
                width: 200

                OText {
                    text: "Verborgen"
                }
            }

            OAufklappbereich {
                titel: "Aufgeklappt"
                offen: true
                width: 200

                OTextfeld {
                    platzhalter: "Inhalt"
                    Layout.fillWidth: true
                }
            }

            OButton {
                id: klappknopf

                klassen: "flach klein"
                symbol: "fa-brackets-curly"
                text: "Ausklappen"
                onClicked: klappfenster.open()

                OKlappfenster {
                    id: klappfenster

                    knopf: klappknopf

                    OText {
                        text: "Ausgeklappt"
                    }
                }
            }

            Flow {
                spacing: 6
                width: 140

                Repeater {
                    model: [["Schwarz", "#000000"], ["Dunkelgrau", "#374151"], ["Rot", "#b91c1c"], ["Blau",
                            "#1d4ed8"], ["Grün", "#15803d"], ["Weiß", "#ffffff"]]

                    delegate: OFarbfeld {
                        required property var modelData

                        name: modelData[0]
                        farbe: modelData[1]
                    }
                }
            }
        }

        OText {
            klassen: "ueberschrift"
            text: "SEITENREITER"
        }

        OKarte {
            leftPadding: 4
            topPadding: 8
            rightPadding: 4
            bottomPadding: 4
            Layout.fillWidth: true
            Layout.preferredHeight: 110

            OSeitenreiter {
                anchors.fill: parent
                titel: ["Erster", "Zweiter", "Dritter"]

                OText {
                    text: "Der erste Reiter ist gewählt."
                    klassen: "leise"
                    topPadding: 12
                    leftPadding: 8
                }
                OText {
                    text: "Zweiter"
                }
                OText {
                    text: "Dritter"
                }
            }
        }
    }
}
