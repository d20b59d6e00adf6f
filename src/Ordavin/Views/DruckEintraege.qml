import QtQuick
import QtQuick.Layouts
import Ordavin

// The item templates of the print dialog's choice boxes: a name (templates and trays) and a printer
// with the badge of the default printer. They live apart from the view, whose own components are bound
// to it, so that the choice boxes may create them.
QtObject {
    readonly property Component name: Component {
        OAuswahlEintrag {
            id: namenseintrag

            readonly property VorlageZeile vorlage: namenseintrag.eintrag as VorlageZeile
            readonly property FachZeile fach: namenseintrag.eintrag as FachZeile

            implicitWidth: namenstext.implicitWidth
            implicitHeight: namenstext.implicitHeight

            OText {
                id: namenstext

                text: namenseintrag.vorlage ? namenseintrag.vorlage.name
                                            : (namenseintrag.fach ? namenseintrag.fach.name : "")
                elide: Text.ElideRight
                width: namenseintrag.width
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    readonly property Component drucker: Component {
        OAuswahlEintrag {
            id: druckereintrag

            readonly property DruckerZeile drucker: druckereintrag.eintrag as DruckerZeile

            implicitWidth: druckertext.implicitWidth + marke.implicitWidth + 8
            implicitHeight: Math.max(druckertext.implicitHeight, marke.implicitHeight)

            RowLayout {
                anchors.fill: parent
                spacing: 8

                OText {
                    id: druckertext

                    text: druckereintrag.drucker ? druckereintrag.drucker.bezeichnung : ""
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }

                OChip {
                    id: marke

                    objectName: "standardmarke"
                    text: "Standard"
                    visible: druckereintrag.drucker ? druckereintrag.drucker.standard : false
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }
    }
}
