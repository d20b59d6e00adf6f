import QtQuick
import QtQuick.Controls
import Ordavin

// One option of an OSegmentleiste. The first and the last round their outer corners, and only the last
// draws a right border, so no line is drawn twice.
RadioButton {
    id: segment

    // A segment always stands in a segment bar; this is the bar as the style rules see it.
    readonly property Stil leiste: Stil {
        typ: "StackPanel"
        klassen: "segment"
    }
    readonly property Stil stil: Stil {
        typ: "RadioButton"
        klassen: "segment"
        zeiger: segment.hovered
        gedrueckt: segment.down
        gesperrt: !segment.enabled
        an: segment.checked
        erstes: segment.Positioner.isFirstItem
        letztes: segment.Positioner.isLastItem
        umgebung: segment.leiste
    }

    hoverEnabled: true
    leftPadding: stil.innenabstand.links
    topPadding: stil.innenabstand.oben
    rightPadding: stil.innenabstand.rechts
    bottomPadding: stil.innenabstand.unten
    leftInset: 0
    topInset: 0
    rightInset: 0
    bottomInset: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(stil.mindesthoehe, implicitContentHeight + topPadding + bottomPadding)
    font: stil.schrift

    indicator: null

    contentItem: Text {
        text: segment.text
        font: segment.font
        color: segment.stil.vordergrund
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
    }

    background: Flaeche {
        farbe: segment.stil.hintergrund
        randfarbe: segment.stil.randfarbe
        rand: segment.stil.randstaerke
        ecken: segment.stil.eckenradius
    }
}
