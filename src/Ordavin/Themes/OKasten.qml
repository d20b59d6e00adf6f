import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// A framed area with style classes: "karte", "seitenleiste", "kopf", "fuss", "markenstreifen", the notices
// "hinweis", "warnung", "fehler", "erfolg", "blatt", "chip", "positionszeile", "vorlage", "treffer".
// Elements inside that should follow its classes name it as their `umgebung`.
Pane {
    id: kasten

    property string klassen
    property Stil umgebung: null

    readonly property Stil stil: Stil {
        typ: "Border"
        klassen: kasten.klassen
        zeiger: zeigerHalter.hovered
        umgebung: kasten.umgebung
    }

    leftPadding: stil.innenabstand.links
    topPadding: stil.innenabstand.oben
    rightPadding: stil.innenabstand.rechts
    bottomPadding: stil.innenabstand.unten
    // The shadow falls outside the box.
    leftInset: -stil.schatten.rand.links
    topInset: -stil.schatten.rand.oben
    rightInset: -stil.schatten.rand.rechts
    bottomInset: -stil.schatten.rand.unten
    implicitHeight: Math.max(stil.hoehe, implicitContentHeight + topPadding + bottomPadding)
    Layout.leftMargin: stil.aussenabstand.links
    Layout.topMargin: stil.aussenabstand.oben
    Layout.rightMargin: stil.aussenabstand.rechts
    Layout.bottomMargin: stil.aussenabstand.unten

    background: Flaeche {
        farbe: kasten.stil.hintergrund
        randfarbe: kasten.stil.randfarbe
        rand: kasten.stil.randstaerke
        ecken: kasten.stil.eckenradius
        schatten: kasten.stil.schatten
    }

    HoverHandler {
        id: zeigerHalter
    }
}
