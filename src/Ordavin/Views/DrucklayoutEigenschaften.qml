pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The property editor of the designer: the settings of the chosen row, column or block, each kind in its
// own section, and the notes while nothing is chosen.
Rectangle {
    id: eigenschaften

    required property DrucklayoutViewModel vm
    // The scrolled form, whose focus the view keeps in sight.
    readonly property alias editoren: auswahleditoren

    function platzhalterGeklickt(sender: QtObject) {
        textabschnitt.platzhalterGeklickt(sender);
    }

    DrucklayoutEintraege {
        id: eintraege
    }

    ButtonGroup {
        id: bildquellengruppe
    }

    color: Farben.karteBrush
    Layout.preferredWidth: 340
    Layout.fillHeight: true

    Rectangle {
        color: Farben.randBrush
        width: 1
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }

    OLeer {
        objectName: "Seitennotiz"
        width: parent.width - 36
        symbol: "fa-ruler-combined"
        zusatz: "Kopf, Fuß und Hintergrund gestalten Sie oben in den gleichnamigen Bereichen."
        visible: eigenschaften.vm.istSeite
        anchors.centerIn: parent
    }

    OLeer {
        objectName: "KeineAuswahl"
        width: parent.width - 36
        symbol: "fa-pen-to-square"
        zusatz: "Links eine Zeile, Spalte oder einen Inhalt wählen, um ihn hier einzustellen."
        visible: eigenschaften.vm.keineAuswahl
        anchors.centerIn: parent
    }

    ScrollView {
        id: auswahleditoren

        objectName: "Auswahleditoren"
        visible: eigenschaften.vm.hatAuswahl
        contentWidth: availableWidth
        // The same margin below the last control as above the first, where the keyboard ring shows.
        contentHeight: auswahlspalte.implicitHeight + 36
        anchors.fill: parent
        anchors.leftMargin: 1

        ColumnLayout {
            id: auswahlspalte

            x: 18
            y: 18
            width: auswahleditoren.availableWidth - 36
            spacing: 6

            OText {
                text: eigenschaften.vm.auswahltitel
                klassen: "titel"
                Layout.fillWidth: true
            }

            ColumnLayout {
                objectName: "Zeilenabschnitt"
                visible: eigenschaften.vm.istZeile
                spacing: 8
                Layout.fillWidth: true

                OText {
                    text: "Eine Zeile teilt sich in Spalten nebeneinander, z. B. Logo links und Praxis rechts."
                    klassen: "leise klein"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                OButton {
                    objectName: "SpalteHinzufuegen"
                    klassen: "knopf"
                    symbol: "fa-table-columns"
                    text: "Spalte hinzufügen"
                    enabled: eigenschaften.vm.spalteHinzufuegenCommand.canExecute
                    onClicked: eigenschaften.vm.spalteHinzufuegenCommand.execute()
                }
            }

            ColumnLayout {
                objectName: "Spaltenabschnitt"
                visible: eigenschaften.vm.istSpalte
                spacing: 6
                Layout.fillWidth: true

                OText {
                    text: "Breite"
                    klassen: "ueberschrift"
                }

                OAuswahl {
                    objectName: "Spaltenart"
                    model: eintraege.spaltenarten
                    rolle: "modelData"
                    gewaehlt: eigenschaften.vm.spaltenartIndex >= 0 && eigenschaften.vm.spaltenartIndex < eintraege.spaltenarten.length
                              ? eintraege.spaltenarten[eigenschaften.vm.spaltenartIndex] : null
                    eintragVorlage: eintraege.text
                    Layout.fillWidth: true
                    onGewaehltWird: (eintrag) => eigenschaften.vm.spaltenartIndex = eintraege.spaltenarten.indexOf(eintrag)
                }

                OZahlfeld {
                    objectName: "Spaltenbreite"
                    visible: eigenschaften.vm.istFesteSpalte
                    wert: eigenschaften.vm.spaltenbreite
                    minimum: 1
                    maximum: 300
                    schritt: 1
                    format: "0.# mm"
                    Layout.preferredWidth: 150
                    Layout.fillWidth: false
                    onGeaendert: (wert) => eigenschaften.vm.spaltenbreite = wert
                }
            }

            DrucklayoutTextabschnitt {
                id: textabschnitt

                vm: eigenschaften.vm
            }

            ColumnLayout {
                objectName: "Bildabschnitt"
                visible: eigenschaften.vm.istBild
                spacing: 6
                Layout.fillWidth: true

                OText {
                    text: "Bild"
                    klassen: "ueberschrift"
                }

                OSegmentleiste {
                    OSegment {
                        objectName: "Praxislogo"
                        text: "Praxislogo"
                        ButtonGroup.group: bildquellengruppe
                        checked: eigenschaften.vm.istPraxislogo
                        onToggled: eigenschaften.vm.istPraxislogo = checked
                    }

                    OSegment {
                        objectName: "EigenesBild"
                        text: "Eigenes Bild"
                        ButtonGroup.group: bildquellengruppe
                        checked: eigenschaften.vm.istEigenesBild
                        onToggled: eigenschaften.vm.istEigenesBild = checked
                    }
                }

                OText {
                    objectName: "Logohinweis"
                    text: "Das Logo aus Verwaltung › Praxis – ändert es sich dort, ändert es sich auf allen Rezepten."
                    klassen: "leise klein"
                    wrapMode: Text.Wrap
                    visible: eigenschaften.vm.istPraxislogo
                    Layout.fillWidth: true
                }

                ColumnLayout {
                    spacing: 6
                    visible: eigenschaften.vm.istEigenesBild
                    Layout.fillWidth: true

                    OKasten {
                        objectName: "Bildrahmen"
                        klassen: "vorlage"
                        visible: eigenschaften.vm.hatEigenesBild

                        // At most 240 × 80, the picture's proportions kept.
                        // The frame and the panel's layout take the shown size, not the picture's
                        // pixels.
                        Item {
                            objectName: "Bildanzeige"
                            implicitWidth: eigenesBild.seitenverhaeltnis > 0
                                           ? Math.min(240, 80 * eigenesBild.seitenverhaeltnis) : 0
                            implicitHeight: eigenesBild.seitenverhaeltnis > 0
                                            ? implicitWidth / eigenesBild.seitenverhaeltnis : 0

                            Bild {
                                id: eigenesBild

                                bild: eigenschaften.vm.eigenesBild
                                anchors.fill: parent
                            }
                        }
                    }

                    OButton {
                        objectName: "BildWaehlen"
                        klassen: "knopf"
                        symbol: "fa-folder-open"
                        text: "Bild wählen …"
                        enabled: eigenschaften.vm.bildHochladenCommand.canExecute
                        onClicked: eigenschaften.vm.bildHochladenCommand.execute()
                    }
                }

                OText {
                    text: "Höhe"
                    klassen: "ueberschrift"
                    Layout.topMargin: 8
                }

                OZahlfeld {
                    objectName: "Bildhoehe"
                    wert: eigenschaften.vm.bildhoehe
                    minimum: 3
                    maximum: 200
                    schritt: 1
                    format: "0.# mm"
                    Layout.preferredWidth: 150
                    Layout.fillWidth: false
                    onGeaendert: (wert) => eigenschaften.vm.bildhoehe = wert
                }
            }

            ColumnLayout {
                objectName: "Linienabschnitt"
                visible: eigenschaften.vm.istLinie
                spacing: 6
                Layout.fillWidth: true

                OText {
                    text: "Stärke"
                    klassen: "ueberschrift"
                }

                OZahlfeld {
                    objectName: "Linienstaerke"
                    wert: eigenschaften.vm.linienstaerke
                    minimum: 0.1
                    maximum: 10
                    schritt: 0.25
                    format: "0.## pt"
                    Layout.preferredWidth: 150
                    Layout.fillWidth: false
                    onGeaendert: (wert) => eigenschaften.vm.linienstaerke = wert
                }
            }

            DrucklayoutBlockabschnitt {
                vm: eigenschaften.vm
            }
        }
    }
}
