import QtQuick
import Ordavin

// The first setup of a workstation, before a call can be opened.
OFenster {
    id: fenster

    required property EinrichtungViewModel vm

    title: "Ordavin einrichten"
    width: 820
    height: 860
    minimumWidth: 700
    minimumHeight: 600

    EinrichtungAnsicht {
        vm: fenster.vm
        anchors.fill: parent
    }
}
