import QtQuick
import QtQuick.Window
import Ordavin

// A small window of fixed width whose height follows its content and that the user does not resize.
// It never grows beyond the screen's working area; its content then scrolls where it can.
OFenster {
    id: fenster

    // The height the content asks for, margins included.
    property real inhaltshoehe: 100
    readonly property int hoehe: Math.ceil(Math.min(fenster.inhaltshoehe,
                                                    Math.max(300, Screen.desktopAvailableHeight - 40)))

    // A window manager holds a window to the limits it last heard of: the limits open before the height
    // changes and close around it afterwards.
    function hoeheAnpassen() {
        fenster.minimumHeight = 0;
        fenster.maximumHeight = 16777215;
        fenster.height = fenster.hoehe;
        fenster.minimumHeight = fenster.hoehe;
        fenster.maximumHeight = fenster.hoehe;
    }

    flags: Qt.Dialog
    minimumWidth: width
    maximumWidth: width

    onHoeheChanged: fenster.hoeheAnpassen()
    Component.onCompleted: fenster.hoeheAnpassen()
}
