import QtQuick
import Ordavin

// The prescription of a call. It starts the view model's loading once it shows, and asks the view model
// before it closes; the view model closes it without asking once nothing is left unsaved.
OFenster {
    id: fenster

    required property RezeptViewModel vm
    property bool darfSchliessen: false

    function ohneNachfrageSchliessen() {
        fenster.darfSchliessen = true;
        fenster.close();
    }

    title: vm ? vm.fenstertitel : "Ordavin – Rezept"
    width: 900
    height: 700

    Component.onCompleted: {
        if (fenster.vm)
            fenster.vm.ladenStarten();
    }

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
            text: fenster.vm ? fenster.vm.patientName : ""
            klassen: "seitentitel"
        }

        OText {
            text: fenster.vm ? fenster.vm.art : ""
            klassen: "leise"
        }
    }
}
