import QtQuick
import QtQuick.Window
import Ordavin

// The window of a dialog view model. The view shows the view model it receives as `vm`; the window
// closes when the view model raises `schliessen`, or through its frame only while `darfSchliessen` and
// unless the view model takes the close over to ask first.
OFenster {
    id: fenster

    required property DialogViewModel vm
    // The dialog's result: null until the view model closes the window with one.
    property var ergebnis: null
    property bool schliessenAngefragt: false
    readonly property bool hoeheAusInhalt: !vm || vm.hoehe === undefined

    function ansichtLaden(ansicht: url) {
        inhalt.setSource(ansicht, { "vm": fenster.vm });
    }

    title: vm ? vm.titel : ""
    flags: Qt.Dialog
    // Never wider than the screen's working area less the frame; the view shrinks or scrolls.
    width: Math.min(vm ? vm.breite : 640, Screen.desktopAvailableWidth - 16)
    minimumWidth: Math.min(640, fenster.width)
    maximumHeight: 900

    Component.onCompleted: {
        if (hoeheAusInhalt)
            fenster.height = Qt.binding(() => Math.min(inhalt.implicitHeight, fenster.maximumHeight));
        else
            fenster.height = vm.hoehe;
    }

    onClosing: (ereignis) => {
        if (fenster.schliessenAngefragt || !fenster.vm)
            return;
        if (!fenster.vm.darfSchliessen)
            ereignis.accepted = false;
        // Unsaved work: the view model asks first and closes the window itself when the user agrees.
        else if (fenster.vm.schliessenAbfangen())
            ereignis.accepted = false;
    }

    Connections {
        target: fenster.vm

        function onSchliessen(ergebnis: bool) {
            fenster.ergebnis = ergebnis;
            fenster.schliessenAngefragt = true;
            fenster.close();
        }
    }

    Loader {
        id: inhalt

        width: fenster.width
        height: fenster.height
    }
}
