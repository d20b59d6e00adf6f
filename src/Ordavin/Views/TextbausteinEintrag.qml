import QtQuick
import Ordavin

// The item template of the editor's text-block choice: the block's text on one line, at most 420 wide
// and cut with an ellipsis beyond that.
OAuswahlEintrag {
    id: bausteineintrag

    readonly property TextbausteinZeile baustein: bausteineintrag.eintrag as TextbausteinZeile

    implicitWidth: Math.min(420, bausteintext.implicitWidth)
    implicitHeight: bausteintext.implicitHeight

    OText {
        id: bausteintext

        objectName: "bausteintext"
        text: bausteineintrag.baustein ? bausteineintrag.baustein.text : ""
        // Line breaks of the block would make a second line.
        maximumLineCount: 1
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        width: Math.min(420, bausteineintrag.width)
        anchors.verticalCenter: parent.verticalCenter
    }
}
