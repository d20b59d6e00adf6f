import QtQuick
import QtQuick.Layouts
import Ordavin

// The gallery's text classes and icon classes.
GridLayout {
    columns: 4
    columnSpacing: 24
    rowSpacing: 6

    OText {
        klassen: "titel"
        text: "Titel"
    }
    OText {
        klassen: "fett"
        text: "Fett"
    }
    OText {
        text: "Gewöhnlicher Text"
    }
    OText {
        klassen: "leise"
        text: "Leiser Text"
    }
    OText {
        klassen: "leise klein"
        text: "Leise und klein"
    }
    OText {
        klassen: "marke"
        text: "Markentext"
    }
    OText {
        klassen: "code"
        text: "Code 0123456789"
    }
    Row {
        spacing: 8

        OSymbol {
            name: "fa-leaf"
            klassen: "marke"
            width: implicitWidth
            height: implicitHeight
        }
        OSymbol {
            name: "fa-leaf"
            klassen: "leise klein"
            width: implicitWidth
            height: implicitHeight
        }
        OSymbol {
            name: "fa-gibt-es-nicht"
            width: 16
            height: 16
        }
    }
}
