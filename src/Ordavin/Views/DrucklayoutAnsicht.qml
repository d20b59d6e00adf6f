pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Ordavin

// The print-layout designer: the area choice in the header; on the left the page settings or the
// structure of the chosen area with its tool bar; the preview in the middle; the editors of the chosen
// line on the right; the note, the error and "Abbrechen"/"Speichern" below. Escape cancels; Return never
// saves.
Item {
    id: ansicht

    required property DrucklayoutViewModel vm

    Fokusfolger {
        bereich: seiteneinstellungen
    }

    Fokusfolger {
        bereich: auswahleditoren
    }

    // A placeholder chosen in the flyout: into the block text at the caret, or over its selection, while
    // that box is on screen; otherwise appended to the chosen block's text by the view model. A sender
    // that is no button, or whose mark is no text, leaves everything as it is.
    function platzhalterGeklickt(sender: QtObject) {
        // Any kind of button, as the controls' own ones derive from the template, not from each other.
        var knopf = sender as T.AbstractButton;
        if (!knopf)
            return;
        var eintrag = sender as Platzhaltereintrag;
        var marke = eintrag ? eintrag.marke : undefined;
        if (typeof marke !== "string")
            return;
        var ausdruck = String(marke);
        platzhalterfenster.close();
        if (blockTextFeld.visible) {
            blockTextFeld.eintippen(ausdruck);
        } else {
            ansicht.vm.platzhalterAnhaengenCommand.execute(ausdruck);
        }
    }

    // The keyboard goes to this entry of the open placeholder flyout, which scrolls it into sight.
    function platzhalterFokus(stelle: int) {
        var eintrag = platzhaltereintraege.itemAt(Math.max(0, Math.min(platzhaltereintraege.count - 1, stelle)));
        if (!eintrag)
            return;
        eintrag.forceActiveFocus(Qt.TabFocusReason);
        if (eintrag.y < platzhalterrolle.contentY)
            platzhalterrolle.contentY = eintrag.y;
        else if (eintrag.y + eintrag.height > platzhalterrolle.contentY + platzhalterrolle.height)
            platzhalterrolle.contentY = eintrag.y + eintrag.height - platzhalterrolle.height;
    }

    // The line `schritt` lines away from the chosen one becomes the choice; without a choice, the first
    // or the last line.
    function strukturWeiter(schritt: int) {
        var liste = ansicht.vm.struktur;
        if (liste.anzahl === 0)
            return;
        var stelle = liste.stelle(ansicht.vm.auswahl);
        var ziel = stelle < 0 ? (schritt > 0 ? 0 : liste.anzahl - 1)
                                : Math.max(0, Math.min(liste.anzahl - 1, stelle + schritt));
        ansicht.vm.auswahl = liste.objekt(ziel) as StrukturEintrag;
        strukturliste.positionViewAtIndex(ziel, ListView.Contain);
    }

    objectName: "DrucklayoutAnsicht"

    DrucklayoutEintraege {
        id: eintraege
    }

    // The block text box follows the model's text; see the box.
    Connections {
        function onBlockTextChanged() {
            if (blockTextFeld.text !== ansicht.vm.blockText)
                blockTextFeld.uebernehmen();
        }

        target: ansicht.vm
    }

    Shortcut {
        sequence: "Escape"
        onActivated: ansicht.vm.abbrechenCommand.execute()
    }

    ButtonGroup {
        id: bereichsgruppe
    }

    ButtonGroup {
        id: formatgruppe
    }

    ButtonGroup {
        id: bildquellengruppe
    }

    ButtonGroup {
        id: ausrichtungsgruppe
    }

    // Block texts and print conditions are code-like: the fixed-width family of the theme.
    Stil {
        id: codeschrift

        typ: "TextBlock"
        klassen: "code"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 16

                Column {
                    spacing: 2
                    Layout.fillWidth: true

                    OText {
                        text: ansicht.vm.titel
                        klassen: "seitentitel"
                    }

                    OText {
                        text: ansicht.vm.untertitel
                        klassen: "leise"
                    }
                }

                OSegmentleiste {
                    Layout.alignment: Qt.AlignVCenter

                    OSegment {
                        id: bereichSeite

                        objectName: "BereichSeite"
                        text: "Seite"
                        ButtonGroup.group: bereichsgruppe
                        checked: ansicht.vm.istSeite
                        onToggled: ansicht.vm.istSeite = checked

                        contentItem: Row {
                            spacing: 6

                            OSymbol {
                                name: "fa-ruler-combined"
                                klassen: "klein"
                                farbe: bereichSeite.stil.vordergrund
                                anchors.verticalCenter: parent.verticalCenter
                            }

                            Text {
                                text: bereichSeite.text
                                font: bereichSeite.font
                                color: bereichSeite.stil.vordergrund
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    OSegment {
                        objectName: "BereichKopf"
                        text: "Kopf"
                        ButtonGroup.group: bereichsgruppe
                        checked: ansicht.vm.istKopf
                        onToggled: ansicht.vm.istKopf = checked
                    }

                    OSegment {
                        objectName: "BereichFuss"
                        text: "Fuß"
                        ButtonGroup.group: bereichsgruppe
                        checked: ansicht.vm.istFuss
                        onToggled: ansicht.vm.istFuss = checked
                    }

                    OSegment {
                        objectName: "BereichHintergrund"
                        text: "Hintergrund"
                        ButtonGroup.group: bereichsgruppe
                        checked: ansicht.vm.istHintergrund
                        onToggled: ansicht.vm.istHintergrund = checked
                    }
                }
            }
        }

        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            OKasten {
                klassen: "seitenleiste"
                padding: 0
                Layout.preferredWidth: 330
                Layout.fillHeight: true

                ScrollView {
                    id: seiteneinstellungen

                    objectName: "Seiteneinstellungen"
                    visible: ansicht.vm.istSeite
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
                            text: ansicht.vm.name
                            platzhalter: "z. B. Rezept A5 mit Logo"
                            Layout.fillWidth: true
                            onTextEdited: ansicht.vm.name = text
                        }

                        OText {
                            text: "Papier"
                            klassen: "ueberschrift"
                            Layout.topMargin: 10
                        }

                        OAuswahl {
                            objectName: "Papier"
                            model: ansicht.vm.formate
                            rolle: "modelData"
                            gewaehlt: ansicht.vm.formatIndex >= 0 && ansicht.vm.formatIndex < ansicht.vm.formate.length
                                      ? ansicht.vm.formate[ansicht.vm.formatIndex] : null
                            eintragVorlage: eintraege.text
                            Layout.fillWidth: true
                            onGewaehltWird: (eintrag) => ansicht.vm.formatIndex = ansicht.vm.formate.indexOf(eintrag)
                        }

                        OSegmentleiste {
                            Layout.topMargin: 4

                            OSegment {
                                objectName: "Hochformat"
                                text: "Hochformat"
                                ButtonGroup.group: formatgruppe
                                checked: ansicht.vm.hochformat
                                onToggled: ansicht.vm.hochformat = checked
                            }

                            OSegment {
                                objectName: "Querformat"
                                text: "Querformat"
                                ButtonGroup.group: formatgruppe
                                checked: ansicht.vm.querformat
                                onToggled: ansicht.vm.querformat = checked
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
                                wert: ansicht.vm.randOben
                                minimum: 0
                                maximum: 80
                                schritt: 1
                                format: "0.#"
                                platzhalter: "0"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onGeaendert: (wert) => ansicht.vm.randOben = wert
                            }

                            OZahlfeld {
                                objectName: "RandUnten"
                                wert: ansicht.vm.randUnten
                                minimum: 0
                                maximum: 80
                                schritt: 1
                                format: "0.#"
                                platzhalter: "0"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onGeaendert: (wert) => ansicht.vm.randUnten = wert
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
                                wert: ansicht.vm.randLinks
                                minimum: 0
                                maximum: 80
                                schritt: 1
                                format: "0.#"
                                platzhalter: "0"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onGeaendert: (wert) => ansicht.vm.randLinks = wert
                            }

                            OZahlfeld {
                                objectName: "RandRechts"
                                wert: ansicht.vm.randRechts
                                minimum: 0
                                maximum: 80
                                schritt: 1
                                format: "0.#"
                                platzhalter: "0"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onGeaendert: (wert) => ansicht.vm.randRechts = wert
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
                                text: ansicht.vm.schriftart
                                vorschlaege: ansicht.vm.schriftvorschlaege
                                Layout.fillWidth: true
                                onTextEdited: ansicht.vm.schriftart = text
                            }

                            OZahlfeld {
                                objectName: "Grundschrift"
                                wert: ansicht.vm.grundschrift
                                minimum: 6
                                maximum: 20
                                schritt: 0.5
                                format: "0.# pt"
                                platzhalter: "Grundschrift"
                                Layout.preferredWidth: 132
                                onGeaendert: (wert) => ansicht.vm.grundschrift = wert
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
                            checked: ansicht.vm.standard
                            Layout.fillWidth: true
                            Layout.topMargin: 14
                            Layout.bottomMargin: 18
                            onToggled: ansicht.vm.standard = checked
                        }
                    }
                }

                ColumnLayout {
                    objectName: "Strukturbearbeitung"
                    visible: ansicht.vm.istSkriptbereich
                    spacing: 0
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.topMargin: 14
                    anchors.rightMargin: 14
                    anchors.bottomMargin: 10

                    OText {
                        text: ansicht.vm.bereichshinweis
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
                                onClicked: ansicht.vm.zeileHinzufuegenCommand.execute()
                            }

                            OButton {
                                objectName: "NeueSpalte"
                                klassen: "knopf klein"
                                symbol: "fa-table-columns"
                                text: "Spalte"
                                enabled: ansicht.vm.kannSpalte
                                ToolTip.text: "Neue Spalte rechts in der gewählten Zeile"
                                ToolTip.visible: hovered
                                onClicked: ansicht.vm.spalteHinzufuegenCommand.execute()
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
                                onClicked: ansicht.vm.textHinzufuegenCommand.execute()
                            }

                            OButton {
                                objectName: "NeuesBild"
                                klassen: "knopf klein"
                                symbol: "fa-image"
                                text: "Bild"
                                ToolTip.text: "Bild (z. B. Praxislogo) in die gewählte Spalte"
                                ToolTip.visible: hovered
                                onClicked: ansicht.vm.bildHinzufuegenCommand.execute()
                            }

                            OButton {
                                objectName: "NeueLinie"
                                klassen: "knopf klein"
                                symbol: "fa-minus"
                                text: "Linie"
                                ToolTip.text: "Waagerechte Linie in die gewählte Spalte"
                                ToolTip.visible: hovered
                                onClicked: ansicht.vm.linieHinzufuegenCommand.execute()
                            }
                        }

                        Row {
                            spacing: 2

                            Werkzeugknopf {
                                objectName: "NachOben"
                                symbol: "fa-arrow-up"
                                befehl: ansicht.vm.nachObenCommand
                                tipp: "Nach oben bzw. links"
                            }

                            Werkzeugknopf {
                                objectName: "NachUnten"
                                symbol: "fa-arrow-down"
                                befehl: ansicht.vm.nachUntenCommand
                                tipp: "Nach unten bzw. rechts"
                            }

                            Werkzeugknopf {
                                objectName: "Loeschen"
                                symbol: "fa-trash-can"
                                befehl: ansicht.vm.loeschenCommand
                                tipp: "Gewähltes entfernen"
                            }

                            Trennstrich {
                            }

                            Werkzeugknopf {
                                objectName: "Kopieren"
                                symbol: "fa-copy"
                                befehl: ansicht.vm.kopierenCommand
                                tipp: "Kopieren – ohne Auswahl den ganzen Bereich; einfügbar auch in KAVIRON und Verwaltung"
                            }

                            Werkzeugknopf {
                                objectName: "Einfuegen"
                                symbol: "fa-paste"
                                befehl: ansicht.vm.einfuegenCommand
                                tipp: "Einfügen – auch aus dem Designer der KAVIRON oder Verwaltung"
                            }

                            Trennstrich {
                            }

                            Werkzeugknopf {
                                objectName: "BereichLeeren"
                                symbol: "fa-xmark"
                                befehl: ansicht.vm.bereichLeerenCommand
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
                            visible: ansicht.vm.strukturLeer
                            anchors.centerIn: parent
                        }

                        // Drawn over the empty note without a background of its own.
                        ListView {
                            id: strukturliste

                            objectName: "Strukturliste"
                            model: ansicht.vm.struktur
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            activeFocusOnTab: true
                            keyNavigationEnabled: false
                            anchors.fill: parent
                            Keys.onUpPressed: ansicht.strukturWeiter(-1)
                            Keys.onDownPressed: ansicht.strukturWeiter(1)
                            Keys.onPressed: (taste) => {
                                if (taste.key === Qt.Key_Home || taste.key === Qt.Key_End) {
                                    ansicht.strukturWeiter(taste.key === Qt.Key_Home ? -ansicht.vm.struktur.anzahl : ansicht.vm.struktur.anzahl);
                                    taste.accepted = true;
                                }
                            }

                            delegate: Strukturzeile {
                                width: ListView.view.width
                                ausgewaehlt: ansicht.vm.auswahl === eintrag
                                fokus: ausgewaehlt && strukturliste.activeFocus
                                onGewaehlt: {
                                    ansicht.vm.auswahl = eintrag;
                                    strukturliste.forceActiveFocus(Qt.MouseFocusReason);
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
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
                            visible: ansicht.vm.laedtVorschau
                            Layout.alignment: Qt.AlignVCenter
                        }
                    }

                    ScrollView {
                        id: vorschau

                        objectName: "Vorschau"
                        // Pages wider than the column scroll sideways; narrower ones stand centred.
                        contentWidth: Math.max(availableWidth, ansicht.vm.blattbreite + 48)
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Column {
                            width: vorschau.contentWidth
                            topPadding: 14
                            bottomPadding: 20

                            Repeater {
                                model: ansicht.vm.seiten

                                delegate: Item {
                                    id: blattplatz

                                    required property var modelData

                                    width: ansicht.vm.blattbreite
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
                    visible: ansicht.vm.hatVorschaufehler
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
                        text: ansicht.vm.vorschaufehler
                    }
                }
            }

            Rectangle {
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
                    visible: ansicht.vm.istSeite
                    anchors.centerIn: parent
                }

                OLeer {
                    objectName: "KeineAuswahl"
                    width: parent.width - 36
                    symbol: "fa-pen-to-square"
                    zusatz: "Links eine Zeile, Spalte oder einen Inhalt wählen, um ihn hier einzustellen."
                    visible: ansicht.vm.keineAuswahl
                    anchors.centerIn: parent
                }

                ScrollView {
                    id: auswahleditoren

                    objectName: "Auswahleditoren"
                    visible: ansicht.vm.hatAuswahl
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
                            text: ansicht.vm.auswahltitel
                            klassen: "titel"
                            Layout.fillWidth: true
                        }

                        ColumnLayout {
                            objectName: "Zeilenabschnitt"
                            visible: ansicht.vm.istZeile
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
                                enabled: ansicht.vm.spalteHinzufuegenCommand.canExecute
                                onClicked: ansicht.vm.spalteHinzufuegenCommand.execute()
                            }
                        }

                        ColumnLayout {
                            objectName: "Spaltenabschnitt"
                            visible: ansicht.vm.istSpalte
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
                                gewaehlt: ansicht.vm.spaltenartIndex >= 0 && ansicht.vm.spaltenartIndex < eintraege.spaltenarten.length
                                          ? eintraege.spaltenarten[ansicht.vm.spaltenartIndex] : null
                                eintragVorlage: eintraege.text
                                Layout.fillWidth: true
                                onGewaehltWird: (eintrag) => ansicht.vm.spaltenartIndex = eintraege.spaltenarten.indexOf(eintrag)
                            }

                            OZahlfeld {
                                objectName: "Spaltenbreite"
                                visible: ansicht.vm.istFesteSpalte
                                wert: ansicht.vm.spaltenbreite
                                minimum: 1
                                maximum: 300
                                schritt: 1
                                format: "0.# mm"
                                Layout.preferredWidth: 150
                                Layout.fillWidth: false
                                onGeaendert: (wert) => ansicht.vm.spaltenbreite = wert
                            }
                        }

                        ColumnLayout {
                            objectName: "Textabschnitt"
                            visible: ansicht.vm.istText
                            spacing: 6
                            Layout.fillWidth: true

                            RowLayout {
                                Layout.fillWidth: true

                                OText {
                                    text: "Text"
                                    klassen: "ueberschrift"
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                }

                                OButton {
                                    id: platzhalterKnopf

                                    objectName: "PlatzhalterKnopf"
                                    klassen: "flach klein"
                                    symbol: "fa-brackets-curly"
                                    text: "Platzhalter"
                                    spacing: 6
                                    onClicked: platzhalterfenster.opened ? platzhalterfenster.close() : platzhalterfenster.open()

                                    OKlappfenster {
                                        id: platzhalterfenster

                                        objectName: "Platzhalterfenster"
                                        knopf: platzhalterKnopf
                                        // The first entry takes the keyboard, so Up and Down walk the list.
                                        onOpened: ansicht.platzhalterFokus(0)

                                        Flickable {
                                            id: platzhalterrolle

                                            implicitWidth: 320
                                            implicitHeight: Math.min(420, platzhalterspalte.implicitHeight)
                                            contentHeight: platzhalterspalte.implicitHeight
                                            clip: true
                                            boundsBehavior: Flickable.StopAtBounds
                                            ScrollBar.vertical: ScrollBar {
                                            }

                                            // Room for the keyboard's frame around an entry inside the clipped area.
                                            Column {
                                                id: platzhalterspalte

                                                x: 3
                                                width: platzhalterrolle.width - 6
                                                topPadding: 3
                                                bottomPadding: 3

                                                Repeater {
                                                    id: platzhaltereintraege

                                                    model: ansicht.vm.platzhalterListe

                                                    delegate: Platzhaltereintrag {
                                                        id: platzhaltereintrag

                                                        required property PlatzhalterZeile eintrag
                                                        required property int index

                                                        width: platzhalterspalte.width
                                                        marke: platzhaltereintrag.eintrag.ausdruck
                                                        gruppe: platzhaltereintrag.eintrag.gruppe
                                                        name: platzhaltereintrag.eintrag.name
                                                        onClicked: ansicht.platzhalterGeklickt(platzhaltereintrag)
                                                        Keys.onReturnPressed: ansicht.platzhalterGeklickt(platzhaltereintrag)
                                                        Keys.onEnterPressed: ansicht.platzhalterGeklickt(platzhaltereintrag)
                                                        Keys.onUpPressed: ansicht.platzhalterFokus(platzhaltereintrag.index - 1)
                                                        Keys.onDownPressed: ansicht.platzhalterFokus(platzhaltereintrag.index + 1)
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }

                            OTextbereich {
                                id: blockTextFeld

                                // Set from the model without writing back: the box turns CR LF into LF, and a
                                // block only chosen must stay as it is.
                                property bool uebernimmt: false

                                function uebernehmen() {
                                    blockTextFeld.uebernimmt = true;
                                    blockTextFeld.text = ansicht.vm.blockText;
                                    blockTextFeld.uebernimmt = false;
                                }

                                objectName: "BlockTextFeld"
                                eingabe.font: Qt.font({ family: codeschrift.schriftfamilie, pointSize: 12.5 * 72 / 96 })
                                // The selection outlives a trip to the placeholder flyout, which replaces it.
                                eingabe.persistentSelection: true
                                Layout.fillWidth: true
                                Layout.minimumHeight: 84
                                Component.onCompleted: blockTextFeld.uebernehmen()
                                onTextChanged: {
                                    if (!blockTextFeld.uebernimmt)
                                        ansicht.vm.blockText = blockTextFeld.text;
                                }
                            }

                            OText {
                                text: "Platzhalter wie {[Patient.Fullname]} setzt der Druck ein – dieselben wie in der KAVIRON."
                                klassen: "leise klein"
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }

                            OText {
                                text: "Schrift"
                                klassen: "ueberschrift"
                                Layout.topMargin: 8
                            }

                            RowLayout {
                                spacing: 6

                                OZahlfeld {
                                    objectName: "Schriftgroesse"
                                    wert: ansicht.vm.schriftgroesse
                                    minimum: 5
                                    maximum: 72
                                    schritt: 0.5
                                    format: "0.# pt"
                                    platzhalter: "Grundschrift"
                                    Layout.preferredWidth: 120
                                    Layout.fillWidth: false
                                    onGeaendert: (wert) => ansicht.vm.schriftgroesse = wert
                                }

                                OButton {
                                    objectName: "Fett"
                                    klassen: "knopf"
                                    symbol: "fa-bold"
                                    checkable: true
                                    checked: ansicht.vm.fett
                                    ToolTip.text: "Fett"
                                    ToolTip.visible: hovered
                                    onToggled: ansicht.vm.fett = checked
                                }

                                OButton {
                                    objectName: "Kursiv"
                                    klassen: "knopf"
                                    symbol: "fa-italic"
                                    checkable: true
                                    checked: ansicht.vm.kursiv
                                    ToolTip.text: "Kursiv"
                                    ToolTip.visible: hovered
                                    onToggled: ansicht.vm.kursiv = checked
                                }
                            }

                            OText {
                                text: "Farbe"
                                klassen: "ueberschrift"
                                Layout.topMargin: 8
                            }

                            Flow {
                                objectName: "Farbvorschlaege"
                                spacing: 6
                                Layout.fillWidth: true

                                Repeater {
                                    model: ansicht.vm.farben

                                    delegate: OFarbfeld {
                                        id: farbfeld

                                        required property FarbvorschlagZeile eintrag

                                        objectName: "farbe " + farbfeld.eintrag.name
                                        farbe: farbfeld.eintrag.pinsel
                                        name: farbfeld.eintrag.name
                                        onClicked: ansicht.vm.farbeWaehlenCommand.execute(farbfeld.eintrag)
                                    }
                                }
                            }

                            OTextfeld {
                                objectName: "Farbe"
                                text: ansicht.vm.farbe
                                platzhalter: "#000000"
                                Layout.preferredWidth: 120
                                onTextEdited: ansicht.vm.farbe = text
                            }
                        }

                        ColumnLayout {
                            objectName: "Bildabschnitt"
                            visible: ansicht.vm.istBild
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
                                    checked: ansicht.vm.istPraxislogo
                                    onToggled: ansicht.vm.istPraxislogo = checked
                                }

                                OSegment {
                                    objectName: "EigenesBild"
                                    text: "Eigenes Bild"
                                    ButtonGroup.group: bildquellengruppe
                                    checked: ansicht.vm.istEigenesBild
                                    onToggled: ansicht.vm.istEigenesBild = checked
                                }
                            }

                            OText {
                                objectName: "Logohinweis"
                                text: "Das Logo aus Verwaltung › Praxis – ändert es sich dort, ändert es sich auf allen Rezepten."
                                klassen: "leise klein"
                                wrapMode: Text.Wrap
                                visible: ansicht.vm.istPraxislogo
                                Layout.fillWidth: true
                            }

                            ColumnLayout {
                                spacing: 6
                                visible: ansicht.vm.istEigenesBild
                                Layout.fillWidth: true

                                OKasten {
                                    objectName: "Bildrahmen"
                                    klassen: "vorlage"
                                    visible: ansicht.vm.hatEigenesBild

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

                                            bild: ansicht.vm.eigenesBild
                                            anchors.fill: parent
                                        }
                                    }
                                }

                                OButton {
                                    objectName: "BildWaehlen"
                                    klassen: "knopf"
                                    symbol: "fa-folder-open"
                                    text: "Bild wählen …"
                                    enabled: ansicht.vm.bildHochladenCommand.canExecute
                                    onClicked: ansicht.vm.bildHochladenCommand.execute()
                                }
                            }

                            OText {
                                text: "Höhe"
                                klassen: "ueberschrift"
                                Layout.topMargin: 8
                            }

                            OZahlfeld {
                                objectName: "Bildhoehe"
                                wert: ansicht.vm.bildhoehe
                                minimum: 3
                                maximum: 200
                                schritt: 1
                                format: "0.# mm"
                                Layout.preferredWidth: 150
                                Layout.fillWidth: false
                                onGeaendert: (wert) => ansicht.vm.bildhoehe = wert
                            }
                        }

                        ColumnLayout {
                            objectName: "Linienabschnitt"
                            visible: ansicht.vm.istLinie
                            spacing: 6
                            Layout.fillWidth: true

                            OText {
                                text: "Stärke"
                                klassen: "ueberschrift"
                            }

                            OZahlfeld {
                                objectName: "Linienstaerke"
                                wert: ansicht.vm.linienstaerke
                                minimum: 0.1
                                maximum: 10
                                schritt: 0.25
                                format: "0.## pt"
                                Layout.preferredWidth: 150
                                Layout.fillWidth: false
                                onGeaendert: (wert) => ansicht.vm.linienstaerke = wert
                            }
                        }

                        ColumnLayout {
                            objectName: "Blockabschnitt"
                            visible: ansicht.vm.istBlock
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            Layout.bottomMargin: 18

                            ColumnLayout {
                                objectName: "Ausrichtung"
                                spacing: 6
                                visible: !ansicht.vm.istLinie

                                OText {
                                    text: "Ausrichtung"
                                    klassen: "ueberschrift"
                                }

                                OSegmentleiste {
                                    OSegment {
                                        id: ausLinks

                                        objectName: "Links"
                                        ButtonGroup.group: ausrichtungsgruppe
                                        checked: ansicht.vm.links
                                        ToolTip.text: "Links"
                                        ToolTip.visible: hovered
                                        onToggled: ansicht.vm.links = checked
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
                                        checked: ansicht.vm.mitte
                                        ToolTip.text: "Mitte"
                                        ToolTip.visible: hovered
                                        onToggled: ansicht.vm.mitte = checked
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
                                        checked: ansicht.vm.rechts
                                        ToolTip.text: "Rechts"
                                        ToolTip.visible: hovered
                                        onToggled: ansicht.vm.rechts = checked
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
                                    wert: ansicht.vm.abstandOben
                                    minimum: 0
                                    maximum: 100
                                    schritt: 0.5
                                    format: "0.#"
                                    platzhalter: "0"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    onGeaendert: (wert) => ansicht.vm.abstandOben = wert
                                }

                                OZahlfeld {
                                    objectName: "AbstandUnten"
                                    wert: ansicht.vm.abstandUnten
                                    minimum: 0
                                    maximum: 100
                                    schritt: 0.5
                                    format: "0.#"
                                    platzhalter: "0"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    onGeaendert: (wert) => ansicht.vm.abstandUnten = wert
                                }
                            }

                            OAnkreuzfeld {
                                objectName: "LeerAusblenden"
                                text: "Weglassen, wenn der Text leer ist (z. B. kein Fax)"
                                visible: ansicht.vm.istText
                                checked: ansicht.vm.leerAusblenden
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                                onToggled: ansicht.vm.leerAusblenden = checked
                            }

                            OText {
                                text: "Seiten"
                                klassen: "ueberschrift"
                                Layout.topMargin: 8
                            }

                            OAuswahl {
                                objectName: "Seitenregel"
                                model: ansicht.vm.seitenregeln
                                rolle: "modelData"
                                gewaehlt: ansicht.vm.seitenregelIndex >= 0 && ansicht.vm.seitenregelIndex < ansicht.vm.seitenregeln.length
                                          ? ansicht.vm.seitenregeln[ansicht.vm.seitenregelIndex] : null
                                eintragVorlage: eintraege.text
                                Layout.fillWidth: true
                                onGewaehltWird: (eintrag) => ansicht.vm.seitenregelIndex = ansicht.vm.seitenregeln.indexOf(eintrag)
                            }

                            OAufklappbereich {
                                objectName: "Druckbedingung"
                                titel: "Nur drucken, wenn …"
                                Layout.fillWidth: true
                                Layout.topMargin: 10

                                OTextfeld {
                                    objectName: "Bedingung"
                                    text: ansicht.vm.bedingung
                                    platzhalter: "z. B. [Patient.Geburtsdatum] != null"
                                    font: Qt.font({ family: codeschrift.schriftfamilie, pointSize: 12.5 * 72 / 96 })
                                    Layout.fillWidth: true
                                    onTextEdited: ansicht.vm.bedingung = text
                                }

                                OText {
                                    text: "Eine Bedingung wie in der KAVIRON. Leer = immer drucken."
                                    klassen: "leise klein"
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }

        OKasten {
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                spacing: 16

                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter

                    Meldungszeile {
                        objectName: "Hinweiszeile"
                        symbol: "fa-circle-info"
                        farbe: Farben.blauBrush
                        text: ansicht.vm.hinweis
                        visible: ansicht.vm.hatHinweis
                        spacing: 8
                        Layout.fillWidth: true
                    }

                    Meldungszeile {
                        objectName: "Fehlerzeile"
                        symbol: "fa-triangle-exclamation"
                        farbe: Farben.rotBrush
                        text: ansicht.vm.fehler
                        visible: ansicht.vm.hatFehler
                        spacing: 8
                        Layout.fillWidth: true
                    }
                }

                Row {
                    spacing: 10

                    OButton {
                        objectName: "Abbrechen"
                        klassen: "knopf"
                        text: "Abbrechen"
                        onClicked: ansicht.vm.abbrechenCommand.execute()
                    }

                    OButton {
                        objectName: "Speichern"
                        klassen: "haupt"
                        symbol: "fa-floppy-disk"
                        text: "Speichern"
                        enabled: !ansicht.vm.speichert && ansicht.vm.speichernCommand.canExecute
                        onClicked: ansicht.vm.speichernCommand.execute()
                    }
                }
            }
        }
    }
}
