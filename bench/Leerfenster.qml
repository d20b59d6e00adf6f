import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The baseline of the start benchmark: what a bare Qt Quick Controls window draws first, a text field, a
// button and a list of 50 rows, at the administration window's size.
ApplicationWindow {
    width: 1280
    height: 800
    title: "Leerfenster"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            TextField {
                placeholderText: "Suchen"
                Layout.fillWidth: true
            }

            Button {
                text: "Suchen"
            }
        }

        ListView {
            model: 50
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: ItemDelegate {
                required property int index

                width: ListView.view.width
                text: "Zeile " + (index + 1)
            }
        }
    }
}
