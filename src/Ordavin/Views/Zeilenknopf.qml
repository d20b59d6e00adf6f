import QtQuick
import QtQuick.Controls
import Ordavin

// A small icon button of a list row: it runs a command of the page and hands it the row's item.
OButton {
    id: knopf

    required property Befehl befehl
    required property QtObject zeile
    required property string tipp

    klassen: "flach"
    enabled: knopf.befehl !== null && knopf.befehl.canExecute
    ToolTip.visible: hovered
    ToolTip.text: knopf.tipp
    ToolTip.delay: 400
    onClicked: knopf.befehl.execute(knopf.zeile)
}
