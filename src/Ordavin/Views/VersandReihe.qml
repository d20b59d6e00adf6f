import QtQuick
import QtQuick.Layouts
import Ordavin

// One mail of the outbox: its time, the recipient, patient and subject, the error of a failed send, and
// the chip that says whether it went out.
OKasten {
    id: reihe

    required property VersandZeile eintrag

    klassen: "positionszeile"

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 14

        OText {
            objectName: "zeit"
            text: reihe.eintrag ? reihe.eintrag.zeit : ""
            klassen: "leise klein"
            Layout.preferredWidth: 150
            Layout.minimumWidth: 150
            Layout.maximumWidth: 150
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
        }

        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            OText {
                objectName: "empfaenger"
                text: reihe.eintrag ? reihe.eintrag.empfaenger : ""
                // Medium weight at the theme's size and family; the text's own font is not bound then.
                font.family: stil.schriftfamilie
                font.pointSize: stil.schrift.pointSize
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            OText {
                objectName: "patientUndBetreff"
                text: reihe.eintrag ? reihe.eintrag.patient + " · " + reihe.eintrag.betreff : ""
                klassen: "leise klein"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            OText {
                objectName: "fehler"
                text: reihe.eintrag ? reihe.eintrag.fehler : ""
                klassen: "klein"
                color: Farben.rotBrush
                wrapMode: Text.Wrap
                visible: reihe.eintrag !== null && reihe.eintrag.nichtGesendet
                Layout.fillWidth: true
            }
        }

        OChip {
            objectName: "gesendet"
            ton: "gruen"
            symbol: "fa-check"
            text: "Gesendet"
            visible: reihe.eintrag !== null && reihe.eintrag.gesendet
            Layout.alignment: Qt.AlignTop
        }

        OChip {
            objectName: "nichtGesendet"
            ton: "rot"
            symbol: "fa-circle-xmark"
            text: "Nicht gesendet"
            visible: reihe.eintrag !== null && reihe.eintrag.nichtGesendet
            Layout.alignment: Qt.AlignTop
        }
    }
}
