import QtQuick
import Ordavin

// A text with style classes ("seitentitel", "titel", "ueberschrift", "fett", "leise", "klein", "marke",
// "code").
Text {
    id: text

    property string klassen
    property Stil umgebung: null

    readonly property Stil stil: Stil {
        typ: "TextBlock"
        klassen: text.klassen
        umgebung: text.umgebung
    }

    color: stil.vordergrund
    font: stil.schrift
    wrapMode: stil.umbruch ? Text.Wrap : Text.NoWrap
    horizontalAlignment: stil.textMittig ? Text.AlignHCenter : Text.AlignLeft
}
