pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The designer's header: title and subtitle of the layout, and the choice of the edited area.
OKasten {
    id: kopf

    required property DrucklayoutViewModel vm

    ButtonGroup {
        id: bereichsgruppe
    }

    klassen: "kopf"
    Layout.fillWidth: true

    RowLayout {
        width: parent.width
        spacing: 16

        Column {
            spacing: 2
            Layout.fillWidth: true

            OText {
                text: kopf.vm.titel
                klassen: "seitentitel"
            }

            OText {
                text: kopf.vm.untertitel
                klassen: "leise"
            }
        }

        OSegmentleiste {
            Layout.alignment: Qt.AlignVCenter

            OSegment {
                id: bereichSeite

                objectName: "BereichSeite"
                text: "Seite"
                ButtonGroup.group: bereichsgruppe
                checked: kopf.vm.istSeite
                onToggled: kopf.vm.istSeite = checked

                contentItem: Row {
                    spacing: 6

                    OSymbol {
                        name: "fa-ruler-combined"
                        klassen: "klein"
                        farbe: bereichSeite.stil.vordergrund
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Text {
                        text: bereichSeite.text
                        font: bereichSeite.font
                        color: bereichSeite.stil.vordergrund
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            OSegment {
                objectName: "BereichKopf"
                text: "Kopf"
                ButtonGroup.group: bereichsgruppe
                checked: kopf.vm.istKopf
                onToggled: kopf.vm.istKopf = checked
            }

            OSegment {
                objectName: "BereichFuss"
                text: "Fuß"
                ButtonGroup.group: bereichsgruppe
                checked: kopf.vm.istFuss
                onToggled: kopf.vm.istFuss = checked
            }

            OSegment {
                objectName: "BereichHintergrund"
                text: "Hintergrund"
                ButtonGroup.group: bereichsgruppe
                checked: kopf.vm.istHintergrund
                onToggled: kopf.vm.istHintergrund = checked
            }
        }
    }
}
