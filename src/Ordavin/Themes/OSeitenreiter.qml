pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// Page tabs of the class "seitenreiter": a row of plain text headers over the pages, of which the chosen
// one shows. The pages are the children, in the order of `titel`; `namen` gives the headers their
// object names where a test or a later view needs to find them. A new one shows the first page.
ColumnLayout {
    id: reiter

    property list<string> titel
    property list<string> namen
    property alias aktuell: leiste.currentIndex
    default property alias seiten: stapel.data

    readonly property Stil stil: Stil {
        typ: "TabControl"
        klassen: "seitenreiter"
    }

    spacing: 0

    TabBar {
        id: leiste

        objectName: "reiterleiste"
        spacing: 0
        Layout.fillWidth: true

        background: Item {
            Rectangle {
                color: Farben.randLeichtBrush
                height: 1
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }

        Repeater {
            model: reiter.titel

            TabButton {
                id: kopf

                required property string modelData
                required property int index

                readonly property Stil stil: Stil {
                    typ: "TabItem"
                    zeiger: kopf.hovered
                    ausgewaehlt: kopf.checked
                    umgebung: reiter.stil
                }

                objectName: kopf.index < reiter.namen.length ? reiter.namen[kopf.index] : ""
                text: kopf.modelData
                width: implicitWidth
                hoverEnabled: true
                leftPadding: stil.innenabstand.links
                topPadding: stil.innenabstand.oben
                rightPadding: stil.innenabstand.rechts
                bottomPadding: stil.innenabstand.unten
                implicitWidth: implicitContentWidth + leftPadding + rightPadding + stil.aussenabstand.rechts
                implicitHeight: Math.max(stil.mindesthoehe, implicitContentHeight + topPadding + bottomPadding)
                font: stil.schrift

                contentItem: Text {
                    text: kopf.text
                    font: kopf.font
                    color: kopf.checked ? Farben.markeTextBrush : (kopf.hovered ? Farben.tinteBrush : kopf.stil.vordergrund)
                    opacity: kopf.checked || kopf.hovered ? 1 : 0.72
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                }

                background: Item {
                    // The chosen tab is underlined in the brand colour, on the bar's own line.
                    Rectangle {
                        visible: kopf.checked
                        color: Farben.markeBrush
                        height: 2
                        radius: 1
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.rightMargin: kopf.stil.aussenabstand.rechts
                        anchors.bottom: parent.bottom
                    }

                    // Where the keyboard stands, after Tab, drawn as on the buttons; a click draws no frame.
                    // Inside the tab, so that the bar's edge never cuts it.
                    Rectangle {
                        objectName: "fokusrahmen"
                        visible: kopf.visualFocus
                        color: "transparent"
                        border.color: Farben.hauptknopfBrush
                        border.width: 2
                        radius: 6
                        anchors.fill: parent
                        anchors.topMargin: 3
                        anchors.bottomMargin: 4
                        anchors.rightMargin: kopf.stil.aussenabstand.rechts
                    }
                }

                // Enter shows the tab that has the keyboard, as Space does (as every button of the program).
                Keys.onShortcutOverride: (taste) => taste.accepted = taste.key === Qt.Key_Return || taste.key === Qt.Key_Enter
                Keys.onReturnPressed: leiste.currentIndex = kopf.index
                Keys.onEnterPressed: leiste.currentIndex = kopf.index

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }

    StackLayout {
        id: stapel

        objectName: "reiterseiten"
        currentIndex: leiste.currentIndex
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
