import QtQuick
import Ordavin

// A text of the class "code" (with others where `klassen` adds them) that can be selected and copied by
// hand, and wraps.
TextEdit {
    id: code

    property string klassen: "code"

    readonly property Stil stil: Stil {
        typ: "SelectableTextBlock"
        klassen: code.klassen
    }

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.WrapAnywhere
    color: stil.vordergrund
    selectionColor: Farben.markeBrush
    font: stil.schrift
}
