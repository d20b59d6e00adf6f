pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page "Rezepte": the practice's patients with a search, the chosen patient's prescriptions (or the
// recycle bin), and the chosen prescription as it prints, with its actions above and its send history
// below. Everything comes from the page's view model; every action is one of its commands.
Item {
    id: seite

    required property RezepteSeiteViewModel vm

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
            klassen: "kopf"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Column {
                    spacing: 2
                    Layout.fillWidth: true

                    OText {
                        objectName: "seitentitel"
                        text: seite.vm.titel
                        klassen: "seitentitel"
                    }

                    OText {
                        objectName: "untertitel"
                        text: seite.vm.untertitel
                        klassen: "leise"
                    }
                }

                RowLayout {
                    spacing: 8
                    Layout.alignment: Qt.AlignVCenter

                    OButton {
                        id: papierkorb

                        objectName: "papierkorb"
                        klassen: "knopf"
                        symbol: "fa-trash-can"
                        text: "Papierkorb"
                        checkable: true
                        checked: seite.vm.papierkorb
                        ToolTip.visible: hovered
                        ToolTip.text: "Rezepte im Papierkorb zeigen und zurücklegen"
                        ToolTip.delay: 400
                        // A click sets the toggle itself; the page decides and the toggle follows it again.
                        onToggled: {
                            seite.vm.papierkorb = papierkorb.checked;
                            papierkorb.checked = Qt.binding(() => seite.vm.papierkorb);
                        }
                    }

                    OButton {
                        objectName: "neuLaden"
                        klassen: "flach"
                        symbol: "fa-arrows-rotate"
                        enabled: seite.vm.aktualisierenCommand.canExecute
                        Accessible.name: "Neu laden"
                        ToolTip.visible: hovered
                        ToolTip.text: "Neu laden"
                        ToolTip.delay: 400
                        onClicked: seite.vm.aktualisierenCommand.execute()
                    }
                }
            }
        }

        OKasten {
            objectName: "warnung"
            klassen: "warnung"
            visible: seite.vm.hatMeldung
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.rightMargin: 20

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                OSymbol {
                    name: "fa-database"
                    farbe: Farben.gelbBrush
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                }

                OText {
                    objectName: "meldung"
                    text: seite.vm.meldung
                    color: Farben.gelbBrush
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20

            RezeptePatienten {
                vm: seite.vm
            }

            RezepteListe {
                vm: seite.vm
            }

            RezepteVorschau {
                vm: seite.vm
            }
        }
    }
}
