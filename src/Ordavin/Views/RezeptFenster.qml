pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ordavin

// The prescription editor: one prescription for one patient. The view model holds every state and
// makes every decision; the window binds it and adds only the keys of the search box, taking a tapped
// hit, choosing a text block, starting the load when it opens, and the question before it closes. Each
// panel lies in a file of its own beside this one.
OFenster {
    id: fenster

    required property RezeptViewModel vm
    // Set once the close needs no more question; never reset.
    property bool ohneNachfrage: false
    property bool geoeffnet: false

    // Closes without the question about unsaved changes: the view model's close action.
    function ohneNachfrageSchliessen() {
        fenster.ohneNachfrage = true;
        fenster.close();
    }

    // The window is the connection's receiver: it goes with the window.
    function nachDialogZurueck(befehl: Befehl) {
        befehl.runningChanged.connect(fenster, () => editorkarte.nachDialog(befehl));
    }

    Component.onCompleted: {
        fenster.nachDialogZurueck(fenster.vm.behandlerAnlegenCommand);
        fenster.nachDialogZurueck(fenster.vm.behandlerBearbeitenCommand);
        fenster.nachDialogZurueck(fenster.vm.alsFavoritSpeichernCommand);
        fenster.nachDialogZurueck(fenster.vm.druckenCommand);
        fenster.nachDialogZurueck(fenster.vm.sendenCommand);
        fenster.nachDialogZurueck(fenster.vm.speichernCommand);
        fenster.nachDialogZurueck(fenster.vm.abbrechenCommand);
    }

    title: fenster.vm ? fenster.vm.fenstertitel : ""
    width: 1280
    height: 840
    minimumWidth: 980
    minimumHeight: 620

    onVisibleChanged: {
        if (!fenster.visible || fenster.geoeffnet)
            return;
        fenster.geoeffnet = true;
        editorkarte.suchfeldFokussieren();
        if (fenster.vm)
            fenster.vm.ladenStarten();
    }

    // Every close passes here: the title bar's, the system's and the program's own.
    onClosing: (ereignis) => {
        if (!fenster.vm)
            return;
        // While a save runs the prescription is stored but its PDF and the answer to the practice
        // system are still to come: no close passes, not even the program's own, and the save closes
        // the window when it has answered.
        if (fenster.vm.speichert) {
            ereignis.accepted = false;
            return;
        }
        if (fenster.ohneNachfrage)
            return;
        if (!fenster.vm.geaendert)
            return;
        // Refused at once; the question comes after, and closes the window when the user agrees.
        ereignis.accepted = false;
        fenster.vm.abschluss.schliessenFragen();
    }

    // Also while a text box has the focus and while the buttons are disabled: the commands decide.
    Shortcut {
        sequences: ["Ctrl+S", "Meta+S"]
        context: Qt.WindowShortcut
        onActivated: fenster.vm.speichernCommand.execute()
    }

    Shortcut {
        sequences: ["Ctrl+P", "Meta+P"]
        context: Qt.WindowShortcut
        onActivated: fenster.vm.druckenCommand.execute()
    }

    Shortcut {
        sequences: ["Ctrl+E", "Meta+E"]
        context: Qt.WindowShortcut
        onActivated: fenster.vm.sendenCommand.execute()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "markenstreifen"
            klassen: "markenstreifen"
            Layout.fillWidth: true
        }

        RezeptKopfleiste {
            vm: fenster.vm
        }

        RezeptBanner {
            vm: fenster.vm
        }

        // The editor card and the side card; the side card keeps its 380 at every width.
        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 12
            Layout.rightMargin: 20
            Layout.bottomMargin: 16

            RezeptEditorkarte {
                id: editorkarte

                vm: fenster.vm
            }

            RezeptSeitenkarte {
                vm: fenster.vm
            }
        }

        RezeptFussleiste {
            vm: fenster.vm
        }
    }
}
