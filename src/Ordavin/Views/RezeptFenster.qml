import QtQuick
import Ordavin

// The prescription of a call. It asks before it closes; the view model closes it without asking once
// the question is answered.
OFenster {
    id: fenster

    required property RezeptViewModel vm
    property bool darfSchliessen: false

    function ohneNachfrageSchliessen() {
        fenster.darfSchliessen = true;
        fenster.close();
    }

    title: "Ordavin – Rezept"
    width: 900
    height: 700

    onClosing: (ereignis) => {
        if (fenster.darfSchliessen)
            return;
        ereignis.accepted = false;
        if (fenster.vm)
            fenster.vm.schliessenPruefen();
    }

    Column {
        x: 24
        y: 24
        spacing: 8

        OText {
            objectName: "patient"
            text: fenster.vm ? fenster.vm.patient : ""
            klassen: "seitentitel"
        }

        OText {
            text: fenster.vm ? fenster.vm.art : ""
            klassen: "leise"
        }
    }
}
