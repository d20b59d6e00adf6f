import QtQuick
import QtQuick.Layouts
import Ordavin

// Check boxes wrap their text to the width they get; disabled, they keep showing their tick.
RowLayout {
    spacing: 24

    OAnkreuzfeld {
        text: "Angekreuzt"
        checked: true
    }
    OAnkreuzfeld {
        text: "Nicht angekreuzt"
    }
    OAnkreuzfeld {
        text: "Gesperrt, angekreuzt"
        checked: true
        enabled: false
    }
    OAnkreuzfeld {
        text: "Gesperrt"
        enabled: false
    }
    OAnkreuzfeld {
        text: "Ein langer Text bricht neben dem Kästchen um, statt über den Rand hinauszulaufen."
        checked: true
        Layout.preferredWidth: 260
    }
}
