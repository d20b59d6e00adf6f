import QtQuick
import Ordavin

// The item template of the layout designer's paper box: one text. It lives apart from the view, whose
// own components are bound to it, so that the choice box may create it.
QtObject {
    // The three ways a column takes its width, in the order of the view model's index.
    readonly property list<string> spaltenarten: ["Flexibel – teilt sich den Platz", "Feste Breite in mm", "So breit wie der Inhalt"]

    readonly property Component text: Component {
        Item {
            id: zeile

            property string eintrag

            implicitWidth: name.implicitWidth
            implicitHeight: name.implicitHeight

            OText {
                id: name

                text: zeile.eintrag
                width: zeile.width
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
