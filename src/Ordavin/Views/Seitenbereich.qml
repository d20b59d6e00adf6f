import QtQuick
import Ordavin

// The administration window's content area: the view that belongs to the active page's view model. The
// view is built when its page is shown; the view model keeps the page's state between visits.
Item {
    id: bereich

    property QtObject seite

    onSeiteChanged: bereich.zeigen()
    Component.onCompleted: bereich.zeigen()

    function zeigen() {
        const ansicht = Seitenansichten.ansichtFuer(bereich.seite);
        if (ansicht === "")
            lader.source = "";
        else
            lader.setSource(ansicht, {"vm": bereich.seite});
    }

    Loader {
        id: lader

        objectName: "seitenlader"
        anchors.fill: parent
    }
}
