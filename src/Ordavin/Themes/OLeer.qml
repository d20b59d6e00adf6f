import QtQuick
import QtQuick.Layouts
import Ordavin

// The note where a list or area is empty: a quiet icon over one or two lines of text, centred.
Column {
    id: leer

    property string symbol
    property string text
    property string zusatz
    // Classes of the first line, e.g. "leise klein" for a quiet note inside a card.
    property string textklassen

    readonly property Stil stil: Stil {
        typ: "StackPanel"
        klassen: "leer"
    }

    spacing: stil.abstand
    width: Math.min(stil.maxBreite, Math.max(zeile.implicitWidth, zusatzzeile.implicitWidth))
    Layout.alignment: stil.ausrichtung
    Layout.maximumWidth: stil.maxBreite

    Item {
        width: leer.width
        height: bild.height + bild.stil.aussenabstand.unten
        visible: leer.symbol !== ""

        OSymbol {
            id: bild

            name: leer.symbol
            umgebung: leer.stil
            width: implicitWidth
            height: implicitHeight
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    OText {
        id: zeile

        text: leer.text
        klassen: leer.textklassen
        umgebung: leer.stil
        width: leer.width
    }

    OText {
        id: zusatzzeile

        text: leer.zusatz
        klassen: "leise"
        umgebung: leer.stil
        width: leer.width
        visible: leer.zusatz !== ""
    }
}
