import QtQuick
import Ordavin

// The administration window's content area: the view that belongs to the active page's view model. The
// view is built when its page is shown; the view model keeps the page's state between visits.
Item {
    id: bereich

    property QtObject seite

    function ansichtFuer(vm: QtObject): string {
        if (vm as InfoSeiteViewModel)
            return "InfoSeite.qml";
        if (vm as EinrichtungViewModel)
            return "EinrichtungAnsicht.qml";
        if (vm as PraxisSeiteViewModel)
            return "PraxisSeite.qml";
        if (vm as BaustelleSeiteViewModel)
            return "BaustelleSeite.qml";
        // The one page left is the master data's. qmlcachegen 6.4 reads past a buffer in generate_As
        // and crashes when this function gets a type test for StammdatenSeiteViewModel, so that page
        // is told by being none of the others.
        if (vm !== null)
            return "StammdatenSeite.qml";
        return "";
    }

    onSeiteChanged: bereich.zeigen()
    Component.onCompleted: bereich.zeigen()

    function zeigen() {
        const datei = bereich.ansichtFuer(bereich.seite);
        if (datei === "")
            lader.source = "";
        else
            lader.setSource(datei, {"vm": bereich.seite});
    }

    Loader {
        id: lader

        anchors.fill: parent
    }
}
