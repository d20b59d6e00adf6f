import QtQuick
import QtQuick.Layouts
import Ordavin

// The gallery's buttons in every class, enabled and disabled.
RowLayout {
    spacing: 10

    OButton {
        klassen: "haupt"
        text: "Speichern"
        symbol: "fa-floppy-disk"
    }
    OButton {
        klassen: "haupt"
        text: "Gesperrt"
        enabled: false
    }
    OButton {
        text: "Drucken"
        symbol: "fa-print"
    }
    OButton {
        text: "Gesperrt"
        enabled: false
    }
    OButton {
        klassen: "knopf klein"
        text: "Klein"
        symbol: "fa-plus"
    }
    OButton {
        klassen: "knopf"
        text: "Umschalter an"
        checkable: true
        checked: true
    }
    OButton {
        klassen: "flach"
        text: "Flach"
        symbol: "fa-xmark"
    }
    OButton {
        klassen: "link"
        text: "Verweis"
    }
    OButton {
        klassen: "flach"
        symbol: "fa-gear"
    }
}
