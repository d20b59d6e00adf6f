import QtQuick
import QtQuick.Controls
import Ordavin

// A flat icon button of a tool bar that runs a command and is enabled while the command can run.
OButton {
    id: knopf

    property Befehl befehl
    property string tipp

    klassen: "flach klein"
    enabled: knopf.befehl !== null && knopf.befehl.canExecute
    ToolTip.text: knopf.tipp
    ToolTip.visible: knopf.hovered && knopf.tipp !== ""
    onClicked: knopf.befehl.execute()
}
