import QtQuick
import QtQuick.Layouts
import Ordavin

// Why a call cannot be opened, with the way to the settings when one is offered.
Kleinfenster {
    id: fenster

    required property string ueberschrift
    required property string meldung
    property bool mitEinstellungen: false

    signal einstellungenGewaehlt()

    title: "Ordavin"
    flags: Qt.Window
    width: 560
    inhaltshoehe: inhalt.implicitHeight + 52

    Shortcut {
        sequences: ["Return", "Enter", "Escape"]
        onActivated: fenster.close()
    }

    ColumnLayout {
        id: inhalt

        x: 26
        y: 26
        width: fenster.width - 52
        height: fenster.height - 52
        spacing: 0

        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.fillHeight: true

            Symbol {
                name: "fa-triangle-exclamation"
                farbe: Farben.gelbBrush
                Layout.preferredWidth: 26
                Layout.preferredHeight: 26
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }

            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.fillHeight: true

                Text {
                    objectName: "ueberschrift"
                    text: fenster.ueberschrift
                    color: fenster.stil.vordergrund
                    font.family: fenster.font.family
                    font.pixelSize: 19
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Rolltext {
                    textname: "meldung"
                    text: fenster.meldung
                    breite: fenster.width - 52 - 26 - 16
                    farbe: fenster.stil.vordergrund
                    schrift: fenster.font
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: Math.min(implicitHeight, 40)
                }
            }
        }

        RowLayout {
            spacing: 10
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 22

            OButton {
                objectName: "einstellungen"
                klassen: "knopf"
                text: "Einstellungen öffnen"
                visible: fenster.mitEinstellungen
                onClicked: fenster.einstellungenGewaehlt()
            }

            OButton {
                id: schliessen

                objectName: "schliessen"
                klassen: "haupt"
                text: "Schließen"
                onClicked: fenster.close()
            }
        }
    }

    Component.onCompleted: schliessen.forceActiveFocus()
}
