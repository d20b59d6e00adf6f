pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page "Rezepte": the practice's patients with a search, the chosen patient's prescriptions (or the
// recycle bin), and the chosen prescription as it prints, with its actions above and its send history
// below. Everything comes from the page's view model; every action is one of its commands.
Item {
    id: seite

    required property RezepteSeiteViewModel vm

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
            klassen: "kopf"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Column {
                    spacing: 2
                    Layout.fillWidth: true

                    OText {
                        objectName: "seitentitel"
                        text: seite.vm.titel
                        klassen: "seitentitel"
                    }

                    OText {
                        objectName: "untertitel"
                        text: seite.vm.untertitel
                        klassen: "leise"
                    }
                }

                RowLayout {
                    spacing: 8
                    Layout.alignment: Qt.AlignVCenter

                    OButton {
                        id: papierkorb

                        objectName: "papierkorb"
                        klassen: "knopf"
                        symbol: "fa-trash-can"
                        text: "Papierkorb"
                        checkable: true
                        checked: seite.vm.papierkorb
                        ToolTip.visible: hovered
                        ToolTip.text: "Rezepte im Papierkorb zeigen und zurücklegen"
                        ToolTip.delay: 400
                        // A click sets the toggle itself; the page decides and the toggle follows it again.
                        onToggled: {
                            seite.vm.papierkorb = papierkorb.checked;
                            papierkorb.checked = Qt.binding(() => seite.vm.papierkorb);
                        }
                    }

                    OButton {
                        objectName: "neuLaden"
                        klassen: "flach"
                        symbol: "fa-arrows-rotate"
                        enabled: seite.vm.aktualisierenCommand.canExecute
                        Accessible.name: "Neu laden"
                        ToolTip.visible: hovered
                        ToolTip.text: "Neu laden"
                        ToolTip.delay: 400
                        onClicked: seite.vm.aktualisierenCommand.execute()
                    }
                }
            }
        }

        OKasten {
            objectName: "warnung"
            klassen: "warnung"
            visible: seite.vm.hatMeldung
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.rightMargin: 20

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                OSymbol {
                    name: "fa-database"
                    farbe: Farben.gelbBrush
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                }

                OText {
                    objectName: "meldung"
                    text: seite.vm.meldung
                    color: Farben.gelbBrush
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20

            OKarte {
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
                        text: seite.vm.suchtext
                        leftPadding: 34
                        implicitHeight: Math.max(36, stil.mindesthoehe)
                        Layout.fillWidth: true
                        ToolTip.visible: hovered
                        ToolTip.text: "Name, früherer Name, Geburtsdatum oder Patientennummer"
                        ToolTip.delay: 400
                        onTextEdited: seite.vm.suchtext = text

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
                            visible: seite.vm.keinePatienten
                            symbol: "fa-users"
                            text: seite.vm.keinePatientenText
                            textklassen: "leise klein"
                            width: Math.min(stil.maxBreite, parent.width)
                            anchors.centerIn: parent
                        }

                        // Without a background of its own: the note below shows through while it is empty.
                        ListView {
                            id: patienten

                            objectName: "patienten"
                            anchors.fill: parent
                            model: seite.vm.patienten
                            currentIndex: seite.vm.patienten.anzahl >= 0 ? seite.vm.patienten.stelle(seite.vm.ausgewaehlterPatient) : -1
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
                                seite.vm.ausgewaehlterPatient = seite.vm.patienten.objekt(stelle);
                                patienten.positionViewAtIndex(stelle, ListView.Contain);
                            }

                            delegate: Listenzeile {
                                id: patient

                                required property PatientZeile eintrag

                                objectName: "patient"
                                width: ListView.view.width
                                ausgewaehlt: seite.vm.ausgewaehlterPatient === patient.eintrag
                                fokus: ausgewaehlt && patienten.activeFocus
                                onGewaehlt: {
                                    seite.vm.ausgewaehlterPatient = patient.eintrag;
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

            OKarte {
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
                        text: seite.vm.rezeptueberschrift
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
                            visible: seite.vm.keineRezepte
                            symbol: "fa-file-prescription"
                            text: seite.vm.keineRezepteText
                            textklassen: "leise klein"
                            width: Math.min(stil.maxBreite, parent.width)
                            anchors.centerIn: parent
                        }

                        ListView {
                            id: rezepte

                            objectName: "rezepte"
                            anchors.fill: parent
                            model: seite.vm.rezepte
                            currentIndex: seite.vm.rezepte.anzahl >= 0 ? seite.vm.rezepte.stelle(seite.vm.ausgewaehltesRezept) : -1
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
                                seite.vm.ausgewaehltesRezept = seite.vm.rezepte.objekt(stelle);
                                rezepte.positionViewAtIndex(stelle, ListView.Contain);
                            }

                            delegate: Listenzeile {
                                id: rezept

                                required property RezeptZeile eintrag

                                objectName: "rezept"
                                width: ListView.view.width
                                ausgewaehlt: seite.vm.ausgewaehltesRezept === rezept.eintrag
                                fokus: ausgewaehlt && rezepte.activeFocus
                                onGewaehlt: {
                                    seite.vm.ausgewaehltesRezept = rezept.eintrag;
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

            OKarte {
                objectName: "vorschaukarte"
                padding: 0
                leftPadding: 0
                topPadding: 0
                rightPadding: 0
                bottomPadding: 0
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    anchors.fill: parent
                    // Inside the card's frame, which the preview's background would cover otherwise.
                    anchors.margins: 1
                    spacing: 0

                    Flow {
                        objectName: "aktionen"
                        visible: seite.vm.hatRezept
                        spacing: 8
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.topMargin: 12
                        Layout.rightMargin: 14
                        Layout.bottomMargin: 12

                        OButton {
                            objectName: "drucken"
                            klassen: "knopf"
                            symbol: "fa-print"
                            text: "Drucken …"
                            enabled: seite.vm.druckenCommand.canExecute
                            onClicked: seite.vm.druckenCommand.execute()
                        }

                        OButton {
                            objectName: "senden"
                            klassen: "knopf"
                            symbol: "fa-paper-plane"
                            text: "Senden\u00a0…"
                            enabled: seite.vm.sendenCommand.canExecute
                            onClicked: seite.vm.sendenCommand.execute()
                        }

                        OButton {
                            objectName: "alsNeuesRezept"
                            klassen: "knopf"
                            symbol: "fa-copy"
                            text: "Als neues Rezept übernehmen"
                            visible: seite.vm.kannNeuesRezept
                            enabled: seite.vm.alsNeuesRezeptCommand.canExecute
                            ToolTip.visible: hovered
                            ToolTip.text: "Ein neues Rezept für diesen Patienten mit denselben Arzneien beginnen"
                            ToolTip.delay: 400
                            onClicked: seite.vm.alsNeuesRezeptCommand.execute()
                        }

                        OButton {
                            objectName: "inPapierkorb"
                            klassen: "flach"
                            symbol: "fa-trash-can"
                            visible: !seite.vm.papierkorb
                            enabled: seite.vm.inPapierkorbCommand.canExecute
                            Accessible.name: "In den Papierkorb legen"
                            ToolTip.visible: hovered
                            ToolTip.text: "In den Papierkorb legen"
                            ToolTip.delay: 400
                            onClicked: seite.vm.inPapierkorbCommand.execute()
                        }

                        OButton {
                            objectName: "zuruecklegen"
                            klassen: "knopf"
                            symbol: "fa-clock-rotate-left"
                            text: "Zurücklegen"
                            visible: seite.vm.papierkorb
                            enabled: seite.vm.zuruecklegenCommand.canExecute
                            onClicked: seite.vm.zuruecklegenCommand.execute()
                        }
                    }

                    Rectangle {
                        objectName: "vorschaubereich"
                        color: Farben.fensterBrush
                        clip: true
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        OLeer {
                            objectName: "vorschauhinweis"
                            visible: !seite.vm.hatRezept
                            symbol: "fa-prescription"
                            text: "Hier erscheint das gewählte Rezept so, wie es gedruckt wird – mit Drucken und Senden."
                            textklassen: "leise klein"
                            width: Math.min(stil.maxBreite, parent.width - 40)
                            anchors.centerIn: parent
                        }

                        ScrollView {
                            id: blaetter

                            objectName: "blaetter"
                            anchors.fill: parent
                            contentWidth: availableWidth
                            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                            Column {
                                width: blaetter.availableWidth
                                // Each sheet keeps 16 below it, the last one too.
                                spacing: 16
                                topPadding: 16
                                bottomPadding: 32

                                Repeater {
                                    model: seite.vm.seiten

                                    delegate: OKasten {
                                        id: blatt

                                        required property Vorschauseite eintrag

                                        objectName: "blatt"
                                        klassen: "blatt"
                                        padding: 0
                                        leftPadding: 0
                                        topPadding: 0
                                        rightPadding: 0
                                        bottomPadding: 0
                                        // 380 wide; narrower only where the card leaves less room
                                        // beside the scroll area's margins, so that no sheet is cut.
                                        width: Math.min(380, blaetter.availableWidth - 40)
                                        height: bild.seitenverhaeltnis > 0 ? width / bild.seitenverhaeltnis : 0
                                        x: parent ? (parent.width - width) / 2 : 0

                                        Bild {
                                            id: bild

                                            objectName: "seitenbild"
                                            bild: blatt.eintrag ? blatt.eintrag.bild : undefined
                                            anchors.fill: parent
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Column {
                        objectName: "versandverlauf"
                        visible: seite.vm.versandverlauf.anzahl > 0
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.topMargin: 10
                        Layout.rightMargin: 14
                        Layout.bottomMargin: 10

                        Repeater {
                            model: seite.vm.versandverlauf

                            delegate: RowLayout {
                                id: zeile

                                required property string display

                                objectName: "versandzeile"
                                width: parent ? parent.width : 0
                                spacing: 8

                                OSymbol {
                                    name: "fa-envelope"
                                    klassen: "klein leise"
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: 4
                                }

                                OText {
                                    objectName: "versandtext"
                                    text: zeile.display
                                    klassen: "klein"
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                    Layout.topMargin: 2
                                    Layout.bottomMargin: 2
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
