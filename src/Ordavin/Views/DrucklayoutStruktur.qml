pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The structure panel of the designer: the note of the area, the tool bar and the list of rows, columns
// and blocks of the area's script.
ColumnLayout {
    id: struktur

    required property DrucklayoutViewModel vm

    // The line `schritt` lines away from the chosen one becomes the choice, and the list shows it.
    function strukturWeiter(schritt: int) {
        var ziel = struktur.vm.blockliste.weiter(schritt);
        if (ziel >= 0)
            strukturliste.positionViewAtIndex(ziel, ListView.Contain);
    }

    objectName: "Strukturbearbeitung"
    visible: struktur.vm.istSkriptbereich
    spacing: 0
    anchors.fill: parent
    anchors.leftMargin: 14
    anchors.topMargin: 14
    anchors.rightMargin: 14
    anchors.bottomMargin: 10

    OText {
        text: struktur.vm.bereichshinweis
        klassen: "leise klein"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        Layout.bottomMargin: 10
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Layout.bottomMargin: 8

        Row {
            spacing: 6

            OButton {
                objectName: "NeueZeile"
                klassen: "knopf klein"
                symbol: "fa-table-rows"
                text: "Zeile"
                ToolTip.text: "Neue Zeile am Ende"
                ToolTip.visible: hovered
                onClicked: struktur.vm.zeileHinzufuegenCommand.execute()
            }

            OButton {
                objectName: "NeueSpalte"
                klassen: "knopf klein"
                symbol: "fa-table-columns"
                text: "Spalte"
                enabled: struktur.vm.kannSpalte
                ToolTip.text: "Neue Spalte rechts in der gewählten Zeile"
                ToolTip.visible: hovered
                onClicked: struktur.vm.spalteHinzufuegenCommand.execute()
            }
        }

        Row {
            spacing: 6

            OButton {
                objectName: "NeuerText"
                klassen: "knopf klein"
                symbol: "fa-font"
                text: "Text"
                ToolTip.text: "Text in die gewählte Spalte"
                ToolTip.visible: hovered
                onClicked: struktur.vm.textHinzufuegenCommand.execute()
            }

            OButton {
                objectName: "NeuesBild"
                klassen: "knopf klein"
                symbol: "fa-image"
                text: "Bild"
                ToolTip.text: "Bild (z. B. Praxislogo) in die gewählte Spalte"
                ToolTip.visible: hovered
                onClicked: struktur.vm.bildHinzufuegenCommand.execute()
            }

            OButton {
                objectName: "NeueLinie"
                klassen: "knopf klein"
                symbol: "fa-minus"
                text: "Linie"
                ToolTip.text: "Waagerechte Linie in die gewählte Spalte"
                ToolTip.visible: hovered
                onClicked: struktur.vm.linieHinzufuegenCommand.execute()
            }
        }

        Row {
            spacing: 2

            Werkzeugknopf {
                objectName: "NachOben"
                symbol: "fa-arrow-up"
                befehl: struktur.vm.nachObenCommand
                tipp: "Nach oben bzw. links"
            }

            Werkzeugknopf {
                objectName: "NachUnten"
                symbol: "fa-arrow-down"
                befehl: struktur.vm.nachUntenCommand
                tipp: "Nach unten bzw. rechts"
            }

            Werkzeugknopf {
                objectName: "Loeschen"
                symbol: "fa-trash-can"
                befehl: struktur.vm.loeschenCommand
                tipp: "Gewähltes entfernen"
            }

            Trennstrich {
            }

            Werkzeugknopf {
                objectName: "Kopieren"
                symbol: "fa-copy"
                befehl: struktur.vm.kopierenCommand
                tipp: "Kopieren – ohne Auswahl den ganzen Bereich; einfügbar auch in KAVIRON und Verwaltung"
            }

            Werkzeugknopf {
                objectName: "Einfuegen"
                symbol: "fa-paste"
                befehl: struktur.vm.einfuegenCommand
                tipp: "Einfügen – auch aus dem Designer der KAVIRON oder Verwaltung"
            }

            Trennstrich {
            }

            Werkzeugknopf {
                objectName: "BereichLeeren"
                symbol: "fa-xmark"
                befehl: struktur.vm.bereichLeerenCommand
                tipp: "Bereich leeren – leer druckt das Rezept den Standard"
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        OLeer {
            objectName: "Strukturleer"
            width: parent.width - 24
            symbol: "fa-file-lines"
            zusatz: "Noch leer – das Rezept druckt hier den Standard. Mit „Text“ oder „Bild“ beginnen oder eine kopierte Vorlage einfügen."
            visible: struktur.vm.strukturLeer
            anchors.centerIn: parent
        }

        // Drawn over the empty note without a background of its own.
        ListView {
            id: strukturliste

            objectName: "Strukturliste"
            model: struktur.vm.struktur
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: false
            anchors.fill: parent
            Keys.onUpPressed: struktur.strukturWeiter(-1)
            Keys.onDownPressed: struktur.strukturWeiter(1)
            Keys.onPressed: (taste) => {
                if (taste.key === Qt.Key_Home || taste.key === Qt.Key_End) {
                    struktur.strukturWeiter(taste.key === Qt.Key_Home ? -struktur.vm.struktur.anzahl : struktur.vm.struktur.anzahl);
                    taste.accepted = true;
                }
            }

            delegate: Strukturzeile {
                width: ListView.view.width
                ausgewaehlt: struktur.vm.auswahl === eintrag
                fokus: ausgewaehlt && strukturliste.activeFocus
                onGewaehlt: {
                    struktur.vm.auswahl = eintrag;
                    strukturliste.forceActiveFocus(Qt.MouseFocusReason);
                }
            }
        }
    }
}
