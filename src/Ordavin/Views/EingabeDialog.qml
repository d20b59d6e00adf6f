import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// One line of text. "Übernehmen" (Enter) gives the text without surrounding blanks, or nothing for a
// blank input; "Abbrechen" (Escape) and the frame give nothing.
Kleinfenster {
    id: fenster

    required property string titel
    required property string text
    property string vorgabe
    // The entered text, or null.
    property var ergebnis: null

    function uebernehmen() {
        const eingabe = feld.text.trim();
        fenster.ergebnis = eingabe === "" ? null : eingabe;
        fenster.close();
    }

    title: titel
    width: 460
    inhaltshoehe: inhalt.implicitHeight + 48

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: fenster.uebernehmen()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: fenster.close()
    }

    ColumnLayout {
        id: inhalt

        x: 24
        y: 24
        width: fenster.width - 48
        height: fenster.height - 48
        spacing: 10

        Text {
            text: fenster.titel
            color: fenster.stil.vordergrund
            font.family: fenster.font.family
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Rolltext {
            textname: "text"
            text: fenster.text
            breite: fenster.width - 48
            farbe: fenster.stil.vordergrund
            schrift: fenster.font
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: Math.min(implicitHeight, 40)
        }

        TextField {
            id: feld

            objectName: "feld"
            text: fenster.vorgabe
            font: fenster.font
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 10

            OButton {
                objectName: "abbrechen"
                klassen: "knopf"
                text: "Abbrechen"
                onClicked: fenster.close()
            }

            OButton {
                objectName: "uebernehmen"
                klassen: "haupt"
                text: "Übernehmen"
                onClicked: fenster.uebernehmen()
            }
        }
    }

    Component.onCompleted: {
        feld.forceActiveFocus();
        feld.selectAll();
    }
}
