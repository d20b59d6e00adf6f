import QtQuick
import Ordavin

// The item template of the layout designer's paper box: one text. It lives apart from the view, whose
// own components are bound to it, so that the choice box may create it.
QtObject {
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
