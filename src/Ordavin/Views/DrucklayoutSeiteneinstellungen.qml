pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page-setup panel of the designer: name, paper, margins, base font and the default flag.
ScrollView {
    id: seiteneinstellungen

    required property DrucklayoutViewModel vm

    DrucklayoutEintraege {
        id: eintraege
    }

    ButtonGroup {
        id: formatgruppe
    }

    objectName: "Seiteneinstellungen"
    visible: seiteneinstellungen.vm.istSeite
    contentWidth: availableWidth
    // The same margin below the last control as above the first, where the keyboard ring shows.
    contentHeight: seitenspalte.implicitHeight + 36
    anchors.fill: parent

    ColumnLayout {
        id: seitenspalte

        x: 18
        y: 18
        width: seiteneinstellungen.availableWidth - 36
        spacing: 6

        OText {
            text: "Name der Vorlage"
            klassen: "ueberschrift"
        }

        OTextfeld {
            objectName: "NameFeld"
            text: seiteneinstellungen.vm.name
            platzhalter: "z. B. Rezept A5 mit Logo"
            Layout.fillWidth: true
            onTextEdited: seiteneinstellungen.vm.name = text
        }

        OText {
            text: "Papier"
            klassen: "ueberschrift"
            Layout.topMargin: 10
        }

        OAuswahl {
            objectName: "Papier"
            model: seiteneinstellungen.vm.formate
            rolle: "modelData"
            gewaehlt: seiteneinstellungen.vm.formatIndex >= 0 && seiteneinstellungen.vm.formatIndex < seiteneinstellungen.vm.formate.length
                      ? seiteneinstellungen.vm.formate[seiteneinstellungen.vm.formatIndex] : null
            eintragVorlage: eintraege.text
            Layout.fillWidth: true
            onGewaehltWird: (eintrag) => seiteneinstellungen.vm.formatIndex = seiteneinstellungen.vm.formate.indexOf(eintrag)
        }

        OSegmentleiste {
            Layout.topMargin: 4

            OSegment {
                objectName: "Hochformat"
                text: "Hochformat"
                ButtonGroup.group: formatgruppe
                checked: seiteneinstellungen.vm.hochformat
                onToggled: seiteneinstellungen.vm.hochformat = checked
            }

            OSegment {
                objectName: "Querformat"
                text: "Querformat"
                ButtonGroup.group: formatgruppe
                checked: seiteneinstellungen.vm.querformat
                onToggled: seiteneinstellungen.vm.querformat = checked
            }
        }

        OText {
            text: "Ränder in mm"
            klassen: "ueberschrift"
            Layout.topMargin: 10
        }

        GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 2
            Layout.fillWidth: true

            OText {
                text: "Oben"
                klassen: "leise klein"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }

            OText {
                text: "Unten"
                klassen: "leise klein"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }

            OZahlfeld {
                objectName: "RandOben"
                wert: seiteneinstellungen.vm.randOben
                minimum: 0
                maximum: 80
                schritt: 1
                format: "0.#"
                platzhalter: "0"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onGeaendert: (wert) => seiteneinstellungen.vm.randOben = wert
            }

            OZahlfeld {
                objectName: "RandUnten"
                wert: seiteneinstellungen.vm.randUnten
                minimum: 0
                maximum: 80
                schritt: 1
                format: "0.#"
                platzhalter: "0"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onGeaendert: (wert) => seiteneinstellungen.vm.randUnten = wert
            }

            OText {
                text: "Links"
                klassen: "leise klein"
                Layout.topMargin: 6
            }

            OText {
                text: "Rechts"
                klassen: "leise klein"
                Layout.topMargin: 6
            }

            OZahlfeld {
                objectName: "RandLinks"
                wert: seiteneinstellungen.vm.randLinks
                minimum: 0
                maximum: 80
                schritt: 1
                format: "0.#"
                platzhalter: "0"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onGeaendert: (wert) => seiteneinstellungen.vm.randLinks = wert
            }

            OZahlfeld {
                objectName: "RandRechts"
                wert: seiteneinstellungen.vm.randRechts
                minimum: 0
                maximum: 80
                schritt: 1
                format: "0.#"
                platzhalter: "0"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onGeaendert: (wert) => seiteneinstellungen.vm.randRechts = wert
            }
        }

        OText {
            text: "Grundschrift"
            klassen: "ueberschrift"
            Layout.topMargin: 10
        }

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            // Any family may be typed; the suggestions are the names layouts keep.
            OVorschlagfeld {
                objectName: "Schriftart"
                text: seiteneinstellungen.vm.schriftart
                vorschlaege: seiteneinstellungen.vm.schriftvorschlaege
                Layout.fillWidth: true
                onTextEdited: seiteneinstellungen.vm.schriftart = text
            }

            OZahlfeld {
                objectName: "Grundschrift"
                wert: seiteneinstellungen.vm.grundschrift
                minimum: 6
                maximum: 20
                schritt: 0.5
                format: "0.# pt"
                platzhalter: "Grundschrift"
                Layout.preferredWidth: 132
                onGeaendert: (wert) => seiteneinstellungen.vm.grundschrift = wert
            }
        }

        OText {
            text: "Chinesische Schriftzeichen druckt Ordavin immer mit einer passenden Ersatzschrift."
            klassen: "leise klein"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        OAnkreuzfeld {
            objectName: "Standard"
            text: "Für alle Rezepte ohne eigene Vorlage verwenden"
            checked: seiteneinstellungen.vm.standard
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.bottomMargin: 18
            onToggled: seiteneinstellungen.vm.standard = checked
        }
    }
}
