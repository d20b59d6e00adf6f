import QtQuick
import Ordavin

// A small rounded label; `ton` gives its colour: "gruen", "gelb", "rot", "blau", "marke", or none.
OKasten {
    id: chip

    property string ton
    property string text
    property string symbol

    klassen: "chip " + ton

    Row {
        spacing: 5

        OSymbol {
            name: chip.symbol
            umgebung: chip.stil
            visible: chip.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
        }

        OText {
            text: chip.text
            umgebung: chip.stil
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
