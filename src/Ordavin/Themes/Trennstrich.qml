import QtQuick
import Ordavin

// A thin vertical line between groups of tool bar buttons, with a gap of 6 on each side.
Item {
    implicitWidth: 13
    implicitHeight: 30
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined

    Rectangle {
        color: Farben.randBrush
        width: 1
        height: parent.height - 12
        anchors.centerIn: parent
    }
}
