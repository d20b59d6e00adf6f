import QtQuick
import Ordavin

// The item template of the character-set box: the entry's name. It lives apart from the view, whose own
// components are bound to it, so that the choice box may create it.
QtObject {
    readonly property Component zeichensatz: Component {
        Item {
            id: zeile

            property zeichensatzEintrag eintrag

            implicitWidth: name.implicitWidth
            implicitHeight: name.implicitHeight

            OText {
                id: name

                text: zeile.eintrag.name
                width: zeile.width
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
