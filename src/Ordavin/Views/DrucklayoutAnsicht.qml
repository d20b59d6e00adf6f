pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ordavin

// The print-layout designer: the area choice in the header; on the left the page settings or the
// structure of the chosen area with its tool bar; the preview in the middle; the editors of the chosen
// line on the right; the note, the error and "Abbrechen"/"Speichern" below. Escape cancels; Return never
// saves. Each panel is a view of its own.
Item {
    id: ansicht

    required property DrucklayoutViewModel vm

    // A placeholder chosen in the flyout goes where the text section puts it.
    function platzhalterGeklickt(sender: QtObject) {
        eigenschaften.platzhalterGeklickt(sender);
    }

    objectName: "DrucklayoutAnsicht"

    Fokusfolger {
        bereich: seiteneinstellungen
    }

    Fokusfolger {
        bereich: eigenschaften.editoren
    }

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DrucklayoutKopf {
            vm: ansicht.vm
        }

        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            OKasten {
                klassen: "seitenleiste"
                padding: 0
                Layout.preferredWidth: 330
                Layout.fillHeight: true

                DrucklayoutSeiteneinstellungen {
                    id: seiteneinstellungen

                    vm: ansicht.vm
                }

                DrucklayoutStruktur {
                    vm: ansicht.vm
                }
            }

            DrucklayoutVorschau {
                vm: ansicht.vm
            }

            DrucklayoutEigenschaften {
                id: eigenschaften

                vm: ansicht.vm
            }
        }

        DrucklayoutFuss {
            vm: ansicht.vm
        }
    }
}
