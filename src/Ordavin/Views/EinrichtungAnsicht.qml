import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The workstation's connection to the practice database.
Item {
    id: ansicht

    required property EinrichtungViewModel vm

    // The fields scroll when the window is low; the buttons below them always stay in view.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ScrollView {
            id: rollbereich

            contentWidth: availableWidth
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                width: rollbereich.availableWidth
                spacing: 10

                OText {
                    text: ansicht.vm.titel
                    klassen: "seitentitel"
                }

                OText {
                    text: "Server"
                }

                TextField {
                    objectName: "ServerFeld"
                    text: ansicht.vm.server
                    Layout.fillWidth: true
                    onTextEdited: ansicht.vm.server = text
                }

                OText {
                    text: "Port"
                }

                SpinBox {
                    from: 1
                    to: 65535
                    editable: true
                    // An empty port means the standard port of the database server.
                    value: ansicht.vm.port === undefined ? 27017 : ansicht.vm.port
                    onValueModified: ansicht.vm.port = value
                    // A port is a number without thousands separators, whatever the locale says.
                    textFromValue: function (wert) {
                        return wert.toString();
                    }
                    valueFromText: function (text) {
                        return parseInt(text, 10);
                    }
                }

                OText {
                    text: "Benutzer"
                }

                TextField {
                    text: ansicht.vm.benutzer
                    Layout.fillWidth: true
                    onTextEdited: ansicht.vm.benutzer = text
                }

                OText {
                    text: "Kennwort"
                }

                TextField {
                    text: ansicht.vm.kennwort
                    echoMode: TextInput.Password
                    Layout.fillWidth: true
                    onTextEdited: ansicht.vm.kennwort = text
                }

                OText {
                    text: ansicht.vm.fehler
                    visible: ansicht.vm.hatFehler
                    color: Farben.rotBrush
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight

            OButton {
                objectName: "abbrechen"
                klassen: "knopf"
                text: "Abbrechen"
                visible: ansicht.vm.ersterStart
                enabled: ansicht.vm.abbrechenCommand.canExecute
                onClicked: ansicht.vm.abbrechenCommand.execute()
            }

            OButton {
                objectName: "speichern"
                klassen: "haupt"
                text: "Speichern"
                enabled: ansicht.vm.speichernCommand.canExecute
                onClicked: ansicht.vm.speichernCommand.execute()
            }
        }
    }
}
