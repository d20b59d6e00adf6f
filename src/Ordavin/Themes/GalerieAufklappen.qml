import QtQuick
import QtQuick.Layouts
import Ordavin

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
