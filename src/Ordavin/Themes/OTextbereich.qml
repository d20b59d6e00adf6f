import QtQuick
import QtQuick.Controls
import Ordavin

// A text box of the theme for several lines: Enter starts a new line, long lines wrap, and the box keeps
// its height (set by its user) and scrolls. Tab leaves the box instead of writing a tab. A watermark
// (`platzhalter`) and the class "fehler" as in OTextfeld.
ScrollView {
    id: bereich

    property string klassen
    property string platzhalter
    property alias text: eingabe.text
    property alias nurLesen: eingabe.readOnly
    readonly property alias eingabe: eingabe

    readonly property Stil stil: Stil {
        typ: "TextBox"
        klassen: bereich.klassen
        gesperrt: !bereich.enabled
    }

    // Keyboard focus given to the box goes into its text.
    function fokussieren() {
        eingabe.forceActiveFocus();
    }

    // `text` goes in as if typed: over the selection, else at the caret, which then stands behind it;
    // the box takes the keyboard.
    function eintippen(text: string) {
        var anfang = Math.min(eingabe.selectionStart, eingabe.selectionEnd);
        var ende = Math.max(eingabe.selectionStart, eingabe.selectionEnd);
        if (ende > anfang)
            eingabe.remove(anfang, ende);
        eingabe.insert(anfang, text);
        eingabe.cursorPosition = anfang + text.length;
        eingabe.forceActiveFocus();
    }

    implicitWidth: 200
    implicitHeight: 86
    padding: 1
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    background: Textrahmen {
        stil: bereich.stil
        fokus: eingabe.activeFocus
    }

    TextArea {
        id: eingabe

        objectName: "eingabe"
        placeholderText: bereich.platzhalter
        placeholderTextColor: Farben.tinte3Brush
        color: Farben.tinteBrush
        selectionColor: Farben.hauptknopfBrush
        selectedTextColor: Farben.hauptknopfTextBrush
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        leftPadding: 9
        rightPadding: 9
        topPadding: 7
        bottomPadding: 7
        font: bereich.stil.schrift
        background: null
        Keys.onTabPressed: (ereignis) => {
            eingabe.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason);
            ereignis.accepted = true;
        }
        Keys.onBacktabPressed: (ereignis) => {
            eingabe.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason);
            ereignis.accepted = true;
        }
    }
}
