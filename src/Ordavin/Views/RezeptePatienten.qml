pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page's card of the practice's patients: the search above the list.
OKarte {
    id: karte

    required property RezepteSeiteViewModel vm

    objectName: "patientenkarte"
    leftPadding: 12
    topPadding: 12
    rightPadding: 12
    bottomPadding: 12
    Layout.preferredWidth: 290
    Layout.minimumWidth: 290
    Layout.maximumWidth: 290
    Layout.fillHeight: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        OTextfeld {
            objectName: "suche"
            klassen: "suche"
            platzhalter: "Patient suchen"
            text: karte.vm.suchtext
            leftPadding: 34
            implicitHeight: Math.max(36, stil.mindesthoehe)
            Layout.fillWidth: true
            ToolTip.visible: hovered
            ToolTip.text: "Name, früherer Name, Geburtsdatum oder Patientennummer"
            ToolTip.delay: 400
            onTextEdited: karte.vm.suchtext = text

            OSymbol {
                name: "fa-magnifying-glass"
                klassen: "leise"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            OLeer {
                objectName: "keinePatienten"
                visible: karte.vm.keinePatienten
                symbol: "fa-users"
                text: karte.vm.keinePatientenText
                textklassen: "leise klein"
                width: Math.min(stil.maxBreite, parent.width)
                anchors.centerIn: parent
            }

            // Without a background of its own: the note below shows through while it is empty.
            ListView {
                id: patienten

                objectName: "patienten"
                anchors.fill: parent
                model: karte.vm.patienten
                currentIndex: karte.vm.patienten.anzahl >= 0 ? karte.vm.patienten.stelle(karte.vm.ausgewaehlterPatient) : -1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: false
                highlightFollowsCurrentItem: false
                ScrollBar.vertical: ScrollBar {}
                Keys.onUpPressed: patienten.waehlen(patienten.currentIndex - 1)
                Keys.onDownPressed: patienten.waehlen(patienten.currentIndex + 1)

                function waehlen(stelle: int) {
                    if (stelle < 0 || stelle >= patienten.count)
                        return;
                    karte.vm.ausgewaehlterPatient = karte.vm.patienten.objekt(stelle);
                    patienten.positionViewAtIndex(stelle, ListView.Contain);
                }

                delegate: Listenzeile {
                    id: patient

                    required property PatientZeile eintrag

                    objectName: "patient"
                    width: ListView.view.width
                    ausgewaehlt: karte.vm.ausgewaehlterPatient === patient.eintrag
                    fokus: ausgewaehlt && patienten.activeFocus
                    onGewaehlt: {
                        karte.vm.ausgewaehlterPatient = patient.eintrag;
                        patienten.forceActiveFocus(Qt.MouseFocusReason);
                    }

                    // The count stands beside the name, so that the details below have the
                    // whole width and are never cut under it.
                    ColumnLayout {
                        width: parent.width
                        spacing: 1

                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true

                            OText {
                                objectName: "name"
                                text: patient.eintrag ? patient.eintrag.name : ""
                                umgebung: patient.stil
                                font.family: stil.schriftfamilie
                                font.pointSize: stil.schrift.pointSize
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }

                            OText {
                                objectName: "anzahl"
                                text: patient.eintrag ? patient.eintrag.anzahl : ""
                                klassen: "leise klein"
                                umgebung: patient.stil
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }

                        OText {
                            objectName: "details"
                            text: patient.eintrag ? patient.eintrag.details : ""
                            klassen: "leise klein"
                            umgebung: patient.stil
                            wrapMode: Text.NoWrap
                            clip: true
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
