import QtQuick
import Ordavin

// One row of OAuswahl drawn with the box's item template, or the placeholder while there is no row.
Item {
    id: inhalt

    property Component vorlage: null
    property var eintrag: null
    property string platzhalter

    implicitWidth: Math.max(lader.implicitWidth, platzhalterText.implicitWidth)
    implicitHeight: Math.max(lader.implicitHeight, platzhalterText.implicitHeight)

    Loader {
        id: lader

        sourceComponent: inhalt.vorlage
        active: inhalt.eintrag !== null && inhalt.eintrag !== undefined
        width: inhalt.width
        anchors.verticalCenter: parent.verticalCenter
    }

    Binding {
        target: lader.item
        property: "eintrag"
        value: inhalt.eintrag
        when: lader.item !== null
    }

    OText {
        id: platzhalterText

        objectName: "platzhalter"
        text: inhalt.platzhalter
        klassen: "leise"
        visible: (inhalt.eintrag === null || inhalt.eintrag === undefined) && inhalt.platzhalter !== ""
        width: inhalt.width
        elide: Text.ElideRight
        anchors.verticalCenter: parent.verticalCenter
    }
}
