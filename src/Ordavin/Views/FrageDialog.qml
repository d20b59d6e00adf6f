import QtQuick
import QtQuick.Layouts
import Ordavin

// A message or a yes/no question. Enter chooses the yes button; Escape the no button, which only a
// question has. Closed through its frame it has no result.
Kleinfenster {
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
    width: 480
    inhaltshoehe: inhalt.implicitHeight + 48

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
        height: fenster.height - 48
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

        Rolltext {
            textname: "nachricht"
            text: fenster.text
            breite: fenster.width - 48
            farbe: fenster.stil.vordergrund
            schrift: fenster.font
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: Math.min(implicitHeight, 40)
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
