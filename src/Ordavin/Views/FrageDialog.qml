import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// A message or a yes/no question. Enter chooses the yes button; Escape the no button, which only a
// question has. Closed through its frame it has no result.
OFenster {
    id: fenster

    required property string titel
    required property string text
    required property string jaText
    property string neinText
    property bool mitNein: false
    // true for yes, false for no, null when closed otherwise.
    property var ergebnis: null

    function antworten(ja: bool) {
        fenster.ergebnis = ja;
        fenster.close();
    }

    title: titel
    flags: Qt.Dialog
    width: 480
    minimumWidth: 480
    maximumWidth: 480
    height: inhalt.implicitHeight + 48
    minimumHeight: height
    maximumHeight: height

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: fenster.antworten(true)
    }

    Shortcut {
        sequence: "Escape"
        enabled: fenster.mitNein
        onActivated: fenster.antworten(false)
    }

    ColumnLayout {
        id: inhalt

        x: 24
        y: 24
        width: fenster.width - 48
        spacing: 0

        Text {
            objectName: "ueberschrift"
            text: fenster.titel
            color: fenster.stil.vordergrund
            font.family: fenster.font.family
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.bottomMargin: 10
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(420, nachricht.implicitHeight)

            TextArea {
                id: nachricht

                objectName: "nachricht"
                text: fenster.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: fenster.stil.vordergrund
                font: fenster.font
                padding: 0
                background: null
            }
        }

        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 20

            OButton {
                objectName: "nein"
                klassen: "knopf"
                text: fenster.neinText
                visible: fenster.mitNein
                onClicked: fenster.antworten(false)
            }

            OButton {
                id: ja

                objectName: "ja"
                klassen: "haupt"
                text: fenster.jaText
                onClicked: fenster.antworten(true)
            }
        }
    }

    Component.onCompleted: ja.forceActiveFocus()
}
