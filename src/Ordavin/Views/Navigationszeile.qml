import QtQuick
import Ordavin

// A row of the administration window's page list: the page's icon and title, framed while the keyboard
// stands on it.
Item {
    id: zeile

    required property SeitenEintrag eintrag
    property bool ausgewaehlt
    property bool fokus

    signal gewaehlt

    readonly property Stil liste: Stil {
        typ: "ListBox"
        klassen: "navigation"
    }
    readonly property Stil stil: Stil {
        typ: "ListBoxItem"
        umgebung: zeile.liste
        zeiger: zeiger.hovered
        ausgewaehlt: zeile.ausgewaehlt
    }

    objectName: "seite " + eintrag.titel
    implicitHeight: inhalt.implicitHeight + stil.innenabstand.oben + stil.innenabstand.unten
                    + stil.aussenabstand.oben + stil.aussenabstand.unten

    Flaeche {
        farbe: zeile.stil.hintergrund
        ecken: zeile.stil.eckenradius
        anchors.fill: parent
        anchors.topMargin: zeile.stil.aussenabstand.oben
        anchors.bottomMargin: zeile.stil.aussenabstand.unten
    }

    Rectangle {
        objectName: "fokusrahmen"
        visible: zeile.fokus
        color: "transparent"
        border.color: Farben.hauptknopfBrush
        border.width: 2
        radius: 6
        anchors.fill: parent
        anchors.topMargin: zeile.stil.aussenabstand.oben
        anchors.bottomMargin: zeile.stil.aussenabstand.unten
    }

    Row {
        id: inhalt

        spacing: 12
        x: zeile.stil.innenabstand.links
        anchors.verticalCenter: parent.verticalCenter

        OSymbol {
            name: zeile.eintrag.symbol
            umgebung: zeile.stil
            width: implicitWidth > 0 ? implicitWidth : 16
            height: implicitHeight > 0 ? implicitHeight : 16
            anchors.verticalCenter: parent.verticalCenter
        }

        OText {
            text: zeile.eintrag.titel
            umgebung: zeile.stil
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    HoverHandler {
        id: zeiger

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: zeile.gewaehlt()
    }
}
