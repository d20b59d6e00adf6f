import QtQuick
import QtQuick.Layouts
import Ordavin

// A card of a set-up page: the header with the card's icon and title, then its rows stacked.
OKarte {
    id: karte

    property string symbol
    property string titel
    property real titelgroesse: 17
    property real abstand: 10
    property real innen: 20
    // What stands in the header after the title (the chips of a state).
    property alias kopfzusatz: zusatz.data
    default property alias inhalt: spalte.data

    leftPadding: karte.innen
    topPadding: karte.innen
    rightPadding: karte.innen
    bottomPadding: karte.innen
    Layout.fillWidth: true

    ColumnLayout {
        id: spalte

        width: parent.width
        spacing: karte.abstand

        RowLayout {
            id: kopf

            spacing: 10

            Kartenkopf {
                symbol: karte.symbol
                text: karte.titel
                groesse: karte.titelgroesse
                bottomPadding: 0
            }

            RowLayout {
                id: zusatz

                spacing: 8
            }
        }
    }
}
