import QtQuick
import Ordavin

// The item template of the editor's practitioner choice: the practitioner's name, in the list and in
// the box.
OAuswahlEintrag {
    id: behandlereintrag

    readonly property BehandlerZeile behandler: behandlereintrag.eintrag as BehandlerZeile

    implicitWidth: behandlertext.implicitWidth
    implicitHeight: behandlertext.implicitHeight

    OText {
        id: behandlertext

        text: behandlereintrag.behandler ? behandlereintrag.behandler.name : ""
        elide: Text.ElideRight
        width: behandlereintrag.width
        anchors.verticalCenter: parent.verticalCenter
    }
}
