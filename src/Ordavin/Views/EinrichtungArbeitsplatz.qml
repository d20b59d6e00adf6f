pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// This workstation's name.
Karte {
    id: karte

    required property EinrichtungViewModel vm

    objectName: "Arbeitsplatz"
    symbol: "fa-id-card"
    titel: "Dieser Arbeitsplatz"
    abstand: 8

    OText {
        text: "Name (erscheint bei „zuletzt geändert an …“)"
        klassen: "ueberschrift"
    }

    OTextfeld {
        objectName: "Arbeitsplatzname"
        platzhalter: karte.vm.arbeitsplatzVorschlag
        text: karte.vm.arbeitsplatzname
        Layout.fillWidth: true
        onTextEdited: karte.vm.arbeitsplatzname = text
    }
}
