import QtQuick
import Ordavin

// The header row of a dialog's card: the card's icon in the accent colour and its title.
Row {
    id: kopf

    property string symbol
    property string text
    // In pixels: a dialog's cards use 16.
    property real groesse: 17

    spacing: 10
    bottomPadding: 4

    OSymbol {
        name: kopf.symbol
        klassen: "marke"
        anchors.verticalCenter: parent.verticalCenter
    }

    OText {
        id: titel

        text: kopf.text
        klassen: "titel"
        // A card's title is smaller than a page's: 17 (or 16) instead of the class's 20.
        font: Qt.font({ family: titel.stil.schrift.family, pointSize: kopf.groesse * 72 / 96,
                        weight: titel.stil.schrift.weight })
        anchors.verticalCenter: parent.verticalCenter
    }
}
