pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page's card of the chosen patient's prescriptions, or of the recycle bin.
OKarte {
    id: karte

    required property RezepteSeiteViewModel vm

    objectName: "rezeptkarte"
    leftPadding: 12
    topPadding: 12
    rightPadding: 12
    bottomPadding: 12
    Layout.preferredWidth: 330
    Layout.minimumWidth: 330
    Layout.maximumWidth: 330
    Layout.fillHeight: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OText {
            objectName: "rezeptueberschrift"
            text: karte.vm.rezeptueberschrift
            klassen: "ueberschrift"
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.topMargin: 4
            Layout.bottomMargin: 10
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            OLeer {
                objectName: "keineRezepte"
                visible: karte.vm.keineRezepte
                symbol: "fa-file-prescription"
                text: karte.vm.keineRezepteText
                textklassen: "leise klein"
                width: Math.min(stil.maxBreite, parent.width)
                anchors.centerIn: parent
            }

            ListView {
                id: rezepte

                objectName: "rezepte"
                anchors.fill: parent
                model: karte.vm.rezepte
                currentIndex: karte.vm.rezepte.anzahl >= 0 ? karte.vm.rezepte.stelle(karte.vm.ausgewaehltesRezept) : -1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: false
                highlightFollowsCurrentItem: false
                ScrollBar.vertical: ScrollBar {}
                Keys.onUpPressed: rezepte.waehlen(rezepte.currentIndex - 1)
                Keys.onDownPressed: rezepte.waehlen(rezepte.currentIndex + 1)

                function waehlen(stelle: int) {
                    if (stelle < 0 || stelle >= rezepte.count)
                        return;
                    karte.vm.ausgewaehltesRezept = karte.vm.rezepte.objekt(stelle);
                    rezepte.positionViewAtIndex(stelle, ListView.Contain);
                }

                delegate: Listenzeile {
                    id: rezept

                    required property RezeptZeile eintrag

                    objectName: "rezept"
                    width: ListView.view.width
                    ausgewaehlt: karte.vm.ausgewaehltesRezept === rezept.eintrag
                    fokus: ausgewaehlt && rezepte.activeFocus
                    onGewaehlt: {
                        karte.vm.ausgewaehltesRezept = rezept.eintrag;
                        rezepte.forceActiveFocus(Qt.MouseFocusReason);
                    }

                    ColumnLayout {
                        width: parent.width
                        spacing: 1

                        RowLayout {
                            spacing: 6
                            Layout.fillWidth: true

                            OText {
                                objectName: "datum"
                                text: rezept.eintrag ? rezept.eintrag.datum : ""
                                klassen: "leise klein"
                                umgebung: rezept.stil
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }

                            OChip {
                                objectName: "altversion"
                                text: "Altversion"
                                leftPadding: 6
                                rightPadding: 6
                                topPadding: 0
                                bottomPadding: 0
                                visible: rezept.eintrag !== null && rezept.eintrag.istAltrezept
                            }
                        }

                        OText {
                            objectName: "titel"
                            text: rezept.eintrag ? rezept.eintrag.titel : ""
                            umgebung: rezept.stil
                            font.family: stil.schriftfamilie
                            font.pointSize: stil.schrift.pointSize
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }

                        OText {
                            objectName: "untertitel"
                            text: rezept.eintrag ? rezept.eintrag.untertitel : ""
                            klassen: "leise klein"
                            umgebung: rezept.stil
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
