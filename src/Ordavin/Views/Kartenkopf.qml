import QtQuick
import Ordavin

// The header row of a dialog's card: the card's icon in the accent colour and its title.
Row {
    id: kopf

    property string symbol
    property string text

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
        // A card's title is smaller than a page's: 17 instead of the class's 20.
        font: Qt.font({ family: titel.stil.schrift.family, pointSize: 17 * 72 / 96,
                        weight: titel.stil.schrift.weight })
        anchors.verticalCenter: parent.verticalCenter
    }
}
