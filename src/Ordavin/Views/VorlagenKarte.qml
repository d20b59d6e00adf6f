import QtQuick
import QtQuick.Layouts
import Ordavin

// A card of an earlier prescription or a favourite: title, subtitle, the take-over button where it can
// be taken over, the short content and the reason why it cannot.
OKasten {
    id: karte

    required property VorlageViewModel eintrag

    klassen: "vorlage"

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0

                OText {
                    objectName: "titel"
                    text: karte.eintrag.titel
                    klassen: "fett"
                    elide: Text.ElideRight
                    width: parent.width
                }

                OText {
                    objectName: "untertitel"
                    text: karte.eintrag.untertitel
                    klassen: "leise klein"
                    elide: Text.ElideRight
                    width: parent.width
                }
            }

            OButton {
                objectName: "uebernehmen"
                klassen: "knopf klein"
                text: "Übernehmen"
                visible: karte.eintrag.uebernehmbar
                enabled: karte.eintrag.uebernehmenCommand.canExecute
                Layout.alignment: Qt.AlignTop
                onClicked: karte.eintrag.uebernehmenCommand.execute()
            }
        }

        OText {
            objectName: "text"
            text: karte.eintrag.text
            klassen: "klein"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        OText {
            objectName: "grund"
            text: karte.eintrag.grund
            klassen: "leise klein"
            wrapMode: Text.Wrap
            visible: karte.eintrag.hatGrund
            Layout.fillWidth: true
        }
    }
}
