import QtQuick
import QtQuick.Layouts
import Ordavin

// The gallery's framed areas: notices, cards, sheet, template, the page parts and an empty list.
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
