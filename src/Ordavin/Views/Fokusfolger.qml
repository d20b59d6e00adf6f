import QtQuick
import QtQuick.Controls

// Keeps the control that has the keyboard in view: Tab may move it to a part of the form that is
// scrolled away, and a person must see where they type.
Item {
    id: folger

    required property ScrollView bereich

    function zeigen(element: Item) {
        const flaeche = folger.bereich.contentItem as Flickable;
        if (!element || !flaeche || !folger.bereich.contentChildren.length)
            return;
        let oben = element;
        while (oben && oben !== flaeche.contentItem)
            oben = oben.parent;
        if (!oben)
            return;
        const lage = element.mapToItem(flaeche.contentItem, 0, 0);
        const rand = 12;
        if (lage.y - rand < flaeche.contentY)
            flaeche.contentY = Math.max(0, lage.y - rand);
        else if (lage.y + element.height + rand > flaeche.contentY + flaeche.height)
            flaeche.contentY = Math.min(Math.max(0, flaeche.contentHeight - flaeche.height),
                                        lage.y + element.height + rand - flaeche.height);
    }

    Connections {
        target: folger.Window.window

        function onActiveFocusItemChanged() {
            folger.zeigen(folger.Window.activeFocusItem);
        }
    }
}
