import QtQuick
import QtQuick.Layouts
import Ordavin

// One entry of the layout designer's placeholder flyout: a flat button across the list showing the
// placeholder's group above its name. `marke` holds the expression the click inserts.
OButton {
    id: eintrag

    property var marke
    property string gruppe
    property string name

    objectName: "platzhalter " + eintrag.name
    klassen: "flach"
    text: eintrag.name
    Accessible.name: eintrag.gruppe + " " + eintrag.name

    contentItem: ColumnLayout {
        spacing: 0

        OText {
            text: eintrag.gruppe
            klassen: "leise klein"
            Layout.fillWidth: true
        }

        OText {
            text: eintrag.name
            umgebung: eintrag.stil
            Layout.fillWidth: true
        }
    }
}
