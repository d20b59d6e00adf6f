import QtQuick
import QtQuick.Layouts
import Ordavin

// The gallery's page tabs on a card.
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
