pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The preview panel of the designer: the sample prescription's pages as the layout prints them, and the
// error of a preview that failed.
Rectangle {
    id: vorschaubereich

    required property DrucklayoutViewModel vm

    color: Farben.fensterBrush
    clip: true
    Layout.fillWidth: true
    Layout.fillHeight: true

    ColumnLayout {
        spacing: 0
        anchors.fill: parent

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 12
            Layout.rightMargin: 20

            OText {
                text: "Vorschau mit einem Beispielrezept und den Angaben der Praxis (Verwaltung › Praxis)."
                klassen: "leise klein"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            }

            OText {
                objectName: "wirdErstellt"
                text: "wird erstellt …"
                klassen: "leise klein"
                visible: vorschaubereich.vm.laedtVorschau
                Layout.alignment: Qt.AlignVCenter
            }
        }

        ScrollView {
            id: vorschau

            objectName: "Vorschau"
            // Pages wider than the column scroll sideways; narrower ones stand centred.
            contentWidth: Math.max(availableWidth, vorschaubereich.vm.blattbreite + 48)
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                width: vorschau.contentWidth
                topPadding: 14
                bottomPadding: 20

                Repeater {
                    model: vorschaubereich.vm.seiten

                    delegate: Item {
                        id: blattplatz

                        required property var modelData

                        width: vorschaubereich.vm.blattbreite
                        height: blatt.height + 18
                        anchors.horizontalCenter: parent.horizontalCenter

                        OKasten {
                            id: blatt

                            objectName: "blatt"
                            klassen: "blatt"
                            padding: 0
                            width: parent.width
                            height: seite.seitenverhaeltnis > 0 ? width / seite.seitenverhaeltnis : 0

                            Bild {
                                id: seite

                                bild: blattplatz.modelData
                                anchors.fill: parent
                            }
                        }
                    }
                }
            }
        }
    }

    OKasten {
        objectName: "Vorschaufehler"
        klassen: "fehler"
        visible: vorschaubereich.vm.hatVorschaufehler
        // Over the top of the pages, below the hint line, which stays readable.
        y: vorschau.y + 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20

        Meldungszeile {
            width: parent.width
            symbol: "fa-triangle-exclamation"
            farbe: Farben.rotBrush
            text: vorschaubereich.vm.vorschaufehler
        }
    }
}
