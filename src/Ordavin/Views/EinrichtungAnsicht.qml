pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// One workstation's set-up: where the practice database runs and how to log in to it, the setup code
// for further workstations, the nightly and the manual backup, the GDT files and the workstation's name.
// The same view is the first-setup window and the settings page; what shows in which follows from the
// view model alone.
Item {
    id: ansicht

    required property EinrichtungViewModel vm

    Fokusfolger {
        bereich: rollbereich
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 2

                OText {
                    objectName: "Titel"
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    objectName: "Untertitel"
                    text: ansicht.vm.untertitel
                    klassen: "leise"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        ScrollView {
            id: rollbereich

            objectName: "rollbereich"
            contentWidth: availableWidth
            contentHeight: spalte.implicitHeight + 40
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: spalte

                x: 20
                y: 20
                width: Math.min(760, rollbereich.availableWidth - 40)
                spacing: 16

                EinrichtungSchluessel {
                    vm: ansicht.vm
                }

                EinrichtungDatenbank {
                    vm: ansicht.vm
                }

                EinrichtungWeitere {
                    vm: ansicht.vm
                }

                EinrichtungSicherung {
                    vm: ansicht.vm
                }

                EinrichtungGdt {
                    vm: ansicht.vm
                }

                EinrichtungArbeitsplatz {
                    vm: ansicht.vm
                }
            }
        }

        EinrichtungFuss {
            vm: ansicht.vm
        }
    }
}
