import QtQuick
import Ordavin

// An icon with style classes ("klein", "gross", "marke", "leise"); inside another styled element it
// takes that element's text colour unless a class sets its own.
Symbol {
    id: symbol

    property string klassen
    property Stil umgebung: null

    readonly property Stil stil: Stil {
        typ: "PathIcon"
        klassen: symbol.klassen
        umgebung: symbol.umgebung
    }

    implicitWidth: stil.breite
    implicitHeight: stil.hoehe
    farbe: stil.vordergrund
}
