import QtQuick
import Ordavin

// The item template of the practice page's practitioner choice: the practitioner's name, or
// "keine Vorgabe".
OAuswahlEintrag {
    id: wahleintrag

    readonly property BehandlerWahlZeile wahl: wahleintrag.eintrag as BehandlerWahlZeile

    implicitWidth: wahltext.implicitWidth
    implicitHeight: wahltext.implicitHeight

    OText {
        id: wahltext

        text: wahleintrag.wahl ? wahleintrag.wahl.name : ""
        elide: Text.ElideRight
        width: wahleintrag.width
        anchors.verticalCenter: parent.verticalCenter
    }
}
