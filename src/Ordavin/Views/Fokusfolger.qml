import QtQuick
import QtQuick.Controls

// Keeps the control that has the keyboard in view: Tab may move it to a part of the form that is
// scrolled away, and a person must see where they type.
Item {
    id: folger

    required property ScrollView bereich
    property Item zuletzt
    /// An item that has just appeared and is shown once the form has made room for it.
    property Item neu

    function zeigen(element: Item) {
        const flaeche = folger.bereich.contentItem as Flickable;
        if (!element || !flaeche || !folger.bereich.contentChildren.length || flaeche.height <= 0)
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

    /// Brings an item into view that has just turned visible: the form lays it out only before its next
    /// picture, and the area's height grows with it.
    function zeigenWennPlatz(element: Item) {
        folger.neu = element;
        folger.zeigen(element);
    }

    Connections {
        target: folger.bereich.contentItem as Flickable

        function onContentHeightChanged() {
            if (!folger.neu)
                return;
            folger.zeigen(folger.neu);
            folger.neu = null;
        }
    }

    Connections {
        target: folger.Window.window

        function onActiveFocusItemChanged() {
            const element = folger.Window.activeFocusItem;
            const vorher = folger.zuletzt;
            folger.zuletzt = element;
            // Focus given while the window is still being built, before it is shown at its size, leaves the
            // form at its start: the area's height is not yet the one the person will see.
            if (!folger.Window.active)
                return;
            // A control that turns disabled, such as a button while its work runs, hands the focus to the
            // card around it: nobody moved, and the form stays where it is.
            let oben = vorher;
            while (oben && oben !== element)
                oben = oben.parent;
            if (oben)
                return;
            folger.zeigen(element);
        }
    }
}
