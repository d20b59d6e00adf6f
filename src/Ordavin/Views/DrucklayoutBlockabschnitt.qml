pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The block section of the designer's property editor: alignment, spacing, hiding when empty, the page
// rule and the print condition of the chosen block.
ColumnLayout {
    id: blockabschnitt

    required property DrucklayoutViewModel vm

    DrucklayoutEintraege {
        id: eintraege
    }

    ButtonGroup {
        id: ausrichtungsgruppe
    }

    // Print conditions are code-like: the fixed-width family of the theme.
    Stil {
        id: codeschrift

        typ: "TextBlock"
        klassen: "code"
    }

    objectName: "Blockabschnitt"
    visible: blockabschnitt.vm.istBlock
    spacing: 6
    Layout.fillWidth: true
    Layout.topMargin: 8
    Layout.bottomMargin: 18

    ColumnLayout {
        objectName: "Ausrichtung"
        spacing: 6
        visible: !blockabschnitt.vm.istLinie

        OText {
            text: "Ausrichtung"
            klassen: "ueberschrift"
        }

        OSegmentleiste {
            OSegment {
                id: ausLinks

                objectName: "Links"
                ButtonGroup.group: ausrichtungsgruppe
                checked: blockabschnitt.vm.links
                ToolTip.text: "Links"
                ToolTip.visible: hovered
                onToggled: blockabschnitt.vm.links = checked
                contentItem: OSymbol {
                    name: "fa-align-left"
                    klassen: "klein"
                    farbe: ausLinks.stil.vordergrund
                }
            }

            OSegment {
                id: ausMitte

                objectName: "Mitte"
                ButtonGroup.group: ausrichtungsgruppe
                checked: blockabschnitt.vm.mitte
                ToolTip.text: "Mitte"
                ToolTip.visible: hovered
                onToggled: blockabschnitt.vm.mitte = checked
                contentItem: OSymbol {
                    name: "fa-align-center"
                    klassen: "klein"
                    farbe: ausMitte.stil.vordergrund
                }
            }

            OSegment {
                id: ausRechts

                objectName: "Rechts"
                ButtonGroup.group: ausrichtungsgruppe
                checked: blockabschnitt.vm.rechts
                ToolTip.text: "Rechts"
                ToolTip.visible: hovered
                onToggled: blockabschnitt.vm.rechts = checked
                contentItem: OSymbol {
                    name: "fa-align-right"
                    klassen: "klein"
                    farbe: ausRechts.stil.vordergrund
                }
            }
        }
    }

    OText {
        text: "Abstand in mm"
        klassen: "ueberschrift"
        Layout.topMargin: 8
    }

    GridLayout {
        columns: 2
        columnSpacing: 10
        rowSpacing: 2
        Layout.fillWidth: true

        OText {
            text: "Davor"
            klassen: "leise klein"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }

        OText {
            text: "Danach"
            klassen: "leise klein"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }

        OZahlfeld {
            objectName: "AbstandOben"
            wert: blockabschnitt.vm.abstandOben
            minimum: 0
            maximum: 100
            schritt: 0.5
            format: "0.#"
            platzhalter: "0"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            onGeaendert: (wert) => blockabschnitt.vm.abstandOben = wert
        }

        OZahlfeld {
            objectName: "AbstandUnten"
            wert: blockabschnitt.vm.abstandUnten
            minimum: 0
            maximum: 100
            schritt: 0.5
            format: "0.#"
            platzhalter: "0"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            onGeaendert: (wert) => blockabschnitt.vm.abstandUnten = wert
        }
    }

    OAnkreuzfeld {
        objectName: "LeerAusblenden"
        text: "Weglassen, wenn der Text leer ist (z. B. kein Fax)"
        visible: blockabschnitt.vm.istText
        checked: blockabschnitt.vm.leerAusblenden
        Layout.fillWidth: true
        Layout.topMargin: 6
        onToggled: blockabschnitt.vm.leerAusblenden = checked
    }

    OText {
        text: "Seiten"
        klassen: "ueberschrift"
        Layout.topMargin: 8
    }

    OAuswahl {
        objectName: "Seitenregel"
        model: blockabschnitt.vm.seitenregeln
        rolle: "modelData"
        gewaehlt: blockabschnitt.vm.seitenregelIndex >= 0 && blockabschnitt.vm.seitenregelIndex < blockabschnitt.vm.seitenregeln.length
                  ? blockabschnitt.vm.seitenregeln[blockabschnitt.vm.seitenregelIndex] : null
        eintragVorlage: eintraege.text
        Layout.fillWidth: true
        onGewaehltWird: (eintrag) => blockabschnitt.vm.seitenregelIndex = blockabschnitt.vm.seitenregeln.indexOf(eintrag)
    }

    OAufklappbereich {
        objectName: "Druckbedingung"
        titel: "Nur drucken, wenn …"
        Layout.fillWidth: true
        Layout.topMargin: 10

        OTextfeld {
            objectName: "Bedingung"
            text: blockabschnitt.vm.bedingung
            platzhalter: "z. B. [Patient.Geburtsdatum] != null"
            font: Qt.font({ family: codeschrift.schriftfamilie, pointSize: 12.5 * 72 / 96 })
            Layout.fillWidth: true
            onTextEdited: blockabschnitt.vm.bedingung = text
        }

        OText {
            text: "Eine Bedingung wie in der KAVIRON. Leer = immer drucken."
            klassen: "leise klein"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
