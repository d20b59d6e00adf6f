import QtQuick
import QtQuick.Controls

// A message a person can select and copy. It takes the height of its text up to `hoechstens` and
// scrolls beyond it; in a layout that gives it less room it scrolls as well. Its width comes from the
// window, not from the layout: a layout does not see a height that changes while it lays out, so a text
// wrapped by the layout's width would leave the window at the height of its first, narrower pass.
ScrollView {
    id: rolle

    required property string text
    required property real breite
    property real hoechstens: 420
    property color farbe
    property font schrift
    // The object name of the text itself, for whoever looks for it.
    property alias textname: feld.objectName

    implicitWidth: rolle.breite
    implicitHeight: Math.min(rolle.hoechstens, feld.implicitHeight)
    contentWidth: availableWidth
    contentHeight: feld.implicitHeight
    // A text that does not fit shows its scroll bar all the time, so nobody takes it for the whole text.
    ScrollBar.vertical.policy: feld.implicitHeight > rolle.height + 0.5 ? ScrollBar.AlwaysOn
                                                                                 : ScrollBar.AlwaysOff

    TextEdit {
        id: feld

        width: rolle.breite - (rolle.ScrollBar.vertical.visible ? rolle.ScrollBar.vertical.width : 0)
        text: rolle.text
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: rolle.farbe
        font: rolle.schrift
    }
}
