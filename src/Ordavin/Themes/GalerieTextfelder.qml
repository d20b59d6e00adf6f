import QtQuick
import QtQuick.Layouts
import Ordavin

// Text boxes show their watermark while empty; "fehler" frames them red. A password box masks
// every character; the multi-line box keeps its height and scrolls.
RowLayout {
    spacing: 16

    OTextfeld {
        platzhalter: "z. B. Dr. med. Anna Berger"
        Layout.preferredWidth: 220
    }
    OTextfeld {
        text: "praxis@dr-berger"
        klassen: "fehler"
        Layout.preferredWidth: 200
    }
    OVorschlagfeld {
        objectName: "galerieVorschlagfeld"
        text: "Arial"
        vorschlaege: ["Arial", "Calibri", "Times New Roman"]
        Layout.preferredWidth: 180
    }
    OTextfeld {
        text: "geheim"
        kennwort: true
        Layout.preferredWidth: 160
    }
    OTextfeld {
        text: "Gesperrt"
        enabled: false
        Layout.preferredWidth: 140
    }
    OTextbereich {
        text: "Lindenstraße 12\n79098 Freiburg\nTel. 0761 123456"
        Layout.preferredWidth: 260
        Layout.preferredHeight: 76
    }
}
