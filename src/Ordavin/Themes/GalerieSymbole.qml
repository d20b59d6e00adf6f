import QtQuick
import QtQuick.Layouts
import Ordavin

// The gallery's icons: every one of them, large and at its usual size, with its name.
OKarte {
    Layout.fillWidth: true
    leftPadding: 16
    topPadding: 16
    rightPadding: 16
    bottomPadding: 16

    Grid {
        columns: 10
        spacing: 6

        Repeater {
            model: Symbole.namen

            delegate: Column {
                id: eintrag

                required property string modelData

                width: 104
                spacing: 4

                Row {
                    spacing: 8
                    anchors.horizontalCenter: parent.horizontalCenter

                    OSymbol {
                        name: eintrag.modelData
                        klassen: "gross"
                        width: implicitWidth
                        height: implicitHeight
                    }

                    OSymbol {
                        name: eintrag.modelData
                        width: implicitWidth
                        height: implicitHeight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                OText {
                    text: eintrag.modelData.substring(3)
                    klassen: "klein leise"
                    width: eintrag.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideMiddle
                }
            }
        }
    }
}
