import QtQuick
import QtQuick.Layouts
import Ordavin

// Number fields hold a number or undefined; `geaendert` reports every change for the view
// model, which the field then shows again through `wert`. Choice boxes list the row objects
// of an Objektliste (`model`), show `gewaehlt` and report a choice through `gewaehltWird`.
RowLayout {
    spacing: 16

    OZahlfeld {
        id: exemplare

        wert: 2
        minimum: 1
        maximum: 9
        format: "0"
        Layout.preferredWidth: 130
        onGeaendert: (wert) => exemplare.wert = wert
    }
    OZahlfeld {
        id: breite

        wert: 12.5
        minimum: 0
        maximum: 300
        schritt: 0.5
        format: "0.# mm"
        Layout.preferredWidth: 150
        onGeaendert: (wert) => breite.wert = wert
    }
    OZahlfeld {
        id: staerke

        minimum: 0.1
        maximum: 10
        schritt: 0.25
        format: "0.## pt"
        platzhalter: "1 pt"
        Layout.preferredWidth: 150
        onGeaendert: (wert) => staerke.wert = wert
    }
    OZahlfeld {
        wert: 3
        format: "0"
        enabled: false
        Layout.preferredWidth: 130
    }
    OAuswahl {
        platzhalter: "Kein Drucker"
        Layout.preferredWidth: 240
    }
}
