import QtQuick
import QtQuick.Controls
import Ordavin

// A one-line text box of the theme with a watermark (`platzhalter`) and the class "fehler" for a red
// frame. With `kennwort` it is a password box: every character shows as "•", and what was typed is never
// shown, not even for a moment.
TextField {
    id: feld

    property string klassen
    property string platzhalter
    property bool kennwort: false

    readonly property Stil stil: Stil {
        typ: "TextBox"
        klassen: feld.klassen
        gesperrt: !feld.enabled
    }

    placeholderText: feld.platzhalter
    placeholderTextColor: Farben.tinte3Brush
    color: Farben.tinteBrush
    selectionColor: Farben.hauptknopfBrush
    selectedTextColor: Farben.hauptknopfTextBrush
    echoMode: feld.kennwort ? TextInput.Password : TextInput.Normal
    passwordCharacter: "•"
    passwordMaskDelay: 0
    selectByMouse: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    implicitHeight: 36
    font: feld.stil.schrift
    opacity: feld.enabled ? 1 : 0.6

    background: Textrahmen {
        stil: feld.stil
        fokus: feld.activeFocus
    }
}
