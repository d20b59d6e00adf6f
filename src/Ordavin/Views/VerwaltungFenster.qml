pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The administration window: the sidebar with the word mark, the page list and the update button, and
// the active page beside it.
OFenster {
    id: fenster

    required property VerwaltungViewModel vm

    /// Chooses a row as a click does.
    function seiteWaehlen(zeile: int) {
        const eintrag = seitenliste.itemAtIndex(zeile) as Navigationszeile;
        if (eintrag)
            fenster.vm.aktiveSeite = eintrag.eintrag;
    }

    title: fenster.vm ? fenster.vm.fenstertitel : ""
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 580

    RowLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "seitenleiste"
            leftPadding: 0
            topPadding: 0
            rightPadding: 0
            bottomPadding: 0
            Layout.preferredWidth: 236
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    spacing: 11
                    Layout.leftMargin: 20
                    Layout.topMargin: 22
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 22

                    Rectangle {
                        radius: 10
                        color: Farben.hauptknopfBrush
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36

                        OSymbol {
                            name: "fa-mortar-pestle"
                            farbe: Farben.hauptknopfTextBrush
                            width: 18
                            height: 18
                            anchors.centerIn: parent
                        }
                    }

                    Column {
                        spacing: 1
                        Layout.alignment: Qt.AlignVCenter

                        Row {
                            OText {
                                id: marke

                                text: "Orda"
                                font.pixelSize: 17
                                font.weight: 600
                            }

                            OText {
                                text: "vin"
                                color: Farben.markeTextBrush
                                font: marke.font
                            }
                        }

                        OText {
                            text: "Chinesische Rezepte"
                            klassen: "leise klein"
                        }
                    }
                }

                // Tab reaches the list; the arrow keys, Home and End move the frame over its rows, Enter
                // and Space choose the framed row.
                ListView {
                    id: seitenliste

                    objectName: "seitenliste"
                    model: fenster.vm ? fenster.vm.seiten : null
                    spacing: 0
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    highlightFollowsCurrentItem: false
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12

                    Keys.onPressed: (taste) => {
                        if (taste.key === Qt.Key_Return || taste.key === Qt.Key_Enter || taste.key === Qt.Key_Space)
                            fenster.seiteWaehlen(seitenliste.currentIndex);
                        else if (taste.key === Qt.Key_Home)
                            seitenliste.currentIndex = 0;
                        else if (taste.key === Qt.Key_End)
                            seitenliste.currentIndex = seitenliste.count - 1;
                        else
                            return;
                        taste.accepted = true;
                    }

                    delegate: Navigationszeile {
                        required property int index

                        width: ListView.view.width
                        ausgewaehlt: fenster.vm !== null && fenster.vm.aktiveSeite === eintrag
                        fokus: ListView.isCurrentItem && seitenliste.activeFocus
                        // The frame starts on the active page, wherever the choice came from.
                        onAusgewaehltChanged: if (ausgewaehlt) seitenliste.currentIndex = index
                        Component.onCompleted: if (ausgewaehlt) seitenliste.currentIndex = index
                        onGewaehlt: fenster.vm.aktiveSeite = eintrag
                    }
                }

                ColumnLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.topMargin: 12
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 18

                    OButton {
                        objectName: "updateKnopf"
                        klassen: "flach klein"
                        symbol: "fa-circle-arrow-up"
                        text: fenster.vm ? fenster.vm.update.knopfText : ""
                        enabled: fenster.vm !== null && fenster.vm.update.klickCommand.canExecute
                        onClicked: fenster.vm.update.klickCommand.execute()
                        ToolTip.visible: hovered
                        ToolTip.text: fenster.vm ? fenster.vm.update.statusText : ""
                        Layout.fillWidth: true
                    }

                    OText {
                        objectName: "versionszeile"
                        text: "Version " + (fenster.vm ? fenster.vm.update.version : "")
                        klassen: "leise klein"
                        Layout.leftMargin: 10
                    }
                }
            }
        }

        Seitenbereich {
            objectName: "seitenbereich"
            seite: fenster.vm && fenster.vm.aktiveSeite ? fenster.vm.aktiveSeite.seite : null
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
