import QtQuick
import Ordavin

// One row of a list of the class "liste": the theme's hover and selection look around the row's content.
// A click chooses the row; the content names `stil` as its `umgebung` to follow the row's text colour.
Item {
    id: zeile

    property bool ausgewaehlt
    // Whether the keyboard stands on this row: the list has the focus and this row is chosen.
    property bool fokus
    default property alias inhalt: innen.data

    signal gewaehlt

    readonly property Stil liste: Stil {
        typ: "ListBox"
        klassen: "liste"
    }
    readonly property Stil stil: Stil {
        typ: "ListBoxItem"
        umgebung: zeile.liste
        zeiger: maus.containsMouse
        ausgewaehlt: zeile.ausgewaehlt
    }

    implicitHeight: innen.implicitHeight + stil.innenabstand.oben + stil.innenabstand.unten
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
        radius: zeile.stil.eckenradius.obenLinks + 1
        anchors.fill: parent
        anchors.topMargin: zeile.stil.aussenabstand.oben - 1
        anchors.bottomMargin: zeile.stil.aussenabstand.unten - 1
    }

    MouseArea {
        id: maus

        hoverEnabled: true
        anchors.fill: parent
        onClicked: zeile.gewaehlt()
    }

    Item {
        id: innen

        // The one child lays out the row; its height is the row's.
        implicitHeight: childrenRect.height
        x: zeile.stil.innenabstand.links
        y: zeile.stil.aussenabstand.oben + zeile.stil.innenabstand.oben
        width: zeile.width - zeile.stil.innenabstand.links - zeile.stil.innenabstand.rechts
        height: zeile.height - y - zeile.stil.innenabstand.unten - zeile.stil.aussenabstand.unten
    }
}
