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

            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.minimumWidth: 0

                OText {
                    objectName: "titel"
                    text: karte.eintrag ? karte.eintrag.titel : ""
                    klassen: "fett"
                    // A long date beside the button breaks rather than losing its end.
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                OText {
                    objectName: "untertitel"
                    text: karte.eintrag ? karte.eintrag.untertitel : ""
                    klassen: "leise klein"
                    visible: karte.eintrag !== null && karte.eintrag.hatUntertitel
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }

            OButton {
                objectName: "uebernehmen"
                klassen: "knopf klein"
                text: "Übernehmen"
                visible: karte.eintrag !== null && karte.eintrag.uebernehmbar
                enabled: karte.eintrag !== null && karte.eintrag.uebernehmenCommand.canExecute
                Layout.alignment: Qt.AlignTop
                onClicked: karte.eintrag.uebernehmenCommand.execute()
            }
        }

        OText {
            objectName: "text"
            text: karte.eintrag ? karte.eintrag.text : ""
            klassen: "klein"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        OText {
            objectName: "grund"
            text: karte.eintrag ? karte.eintrag.grund : ""
            klassen: "leise klein"
            wrapMode: Text.Wrap
            visible: karte.eintrag !== null && karte.eintrag.hatGrund
            Layout.fillWidth: true
        }
    }
}
