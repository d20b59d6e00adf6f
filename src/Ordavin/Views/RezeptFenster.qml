pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The prescription editor: one prescription for one patient. The view model holds every state and
// makes every decision; the window binds it and adds only the keys of the search box, taking a tapped
// hit, choosing a text block, starting the load when it opens, and the question before it closes.
OFenster {
    id: fenster

    required property RezeptViewModel vm
    // Set once the close needs no more question; never reset.
    property bool ohneNachfrage: false
    property bool geoeffnet: false
    // A hit taken with Enter hands the focus to the amount of its first new line.
    property bool mengeNachUebernahme: false

    // Closes without the question about unsaved changes: the view model's close action.
    function ohneNachfrageSchliessen() {
        fenster.ohneNachfrage = true;
        fenster.close();
    }

    // A tapped hit is taken, and the next search can be typed at once.
    function trefferGetippt(treffer: TrefferViewModel) {
        if (!fenster.vm || !treffer)
            return;
        fenster.mengeNachUebernahme = false;
        fenster.vm.ausgewaehlterTreffer = treffer;
        fenster.vm.trefferUebernehmenCommand.execute(treffer);
        suchfeld.forceActiveFocus();
    }

    function mengeFokussieren(zeile: int) {
        positionen.forceLayout();
        positionen.positionViewAtIndex(zeile, ListView.Contain);
        const eintrag = positionen.itemAtIndex(zeile) as PositionsZeile;
        if (eintrag)
            eintrag.mengeFokussieren();
    }

    // Tab and Shift+Tab walk the lines' amounts; past the first or the last line the search box is next.
    function mengeWechseln(zeile: int) {
        if (zeile < 0 || zeile >= positionen.count)
            suchfeld.forceActiveFocus(Qt.TabFocusReason);
        else
            fenster.mengeFokussieren(zeile);
    }

    function inDenZeilen(element: Item): bool {
        let oben = element;
        while (oben && oben !== positionen)
            oben = oben.parent;
        return oben !== null;
    }

    // Tab from the search box. While a search is typed, running or shown there is nothing to move on to:
    // the line it is for does not exist yet, and a key meant for it must not land in another field. With
    // no search it goes on past the lines, whose amounts are reached by taking a hit or from one another.
    function suchfeldTab() {
        if (fenster.vm.suchtext.trim() !== "")
            return;
        let naechstes = suchfeld.nextItemInFocusChain(true);
        while (naechstes && naechstes !== suchfeld && fenster.inDenZeilen(naechstes))
            naechstes = naechstes.nextItemInFocusChain(true);
        if (naechstes)
            naechstes.forceActiveFocus(Qt.TabFocusReason);
    }

    // A command of the editor has ended, and with it the dialog it opened (practitioner, favourite, print,
    // send, and the boxes of saving and cancelling): the keyboard is back in the search box, ready for the
    // next herb, and not on the button that opened the dialog or in a line's amount.
    function nachDialog(befehl: Befehl) {
        if (!befehl.running && suchfeld.visible)
            suchfeld.forceActiveFocus();
    }

    // The window is the connection's receiver: it goes with the window.
    function nachDialogZurueck(befehl: Befehl) {
        befehl.runningChanged.connect(fenster, () => fenster.nachDialog(befehl));
    }

    Component.onCompleted: {
        fenster.nachDialogZurueck(fenster.vm.behandlerAnlegenCommand);
        fenster.nachDialogZurueck(fenster.vm.behandlerBearbeitenCommand);
        fenster.nachDialogZurueck(fenster.vm.alsFavoritSpeichernCommand);
        fenster.nachDialogZurueck(fenster.vm.druckenCommand);
        fenster.nachDialogZurueck(fenster.vm.sendenCommand);
        fenster.nachDialogZurueck(fenster.vm.speichernCommand);
        fenster.nachDialogZurueck(fenster.vm.abbrechenCommand);
    }

    function textbausteinGewaehlt(baustein: TextbausteinZeile) {
        if (!fenster.vm || !baustein)
            return;
        fenster.vm.textbausteinEinfuegenCommand.execute(baustein);
        // The box shows its placeholder again; the block's choice is never kept, so the same block can
        // be chosen again at once.
        bausteinwahl.stellen();
    }

    title: fenster.vm ? fenster.vm.fenstertitel : ""
    width: 1280
    height: 840
    minimumWidth: 980
    minimumHeight: 620

    onVisibleChanged: {
        if (!fenster.visible || fenster.geoeffnet)
            return;
        fenster.geoeffnet = true;
        suchfeld.forceActiveFocus();
        if (fenster.vm)
            fenster.vm.ladenStarten();
    }

    // Every close passes here: the title bar's, the system's and the program's own.
    onClosing: (ereignis) => {
        if (!fenster.vm)
            return;
        // While a save runs the prescription is stored but its PDF and the answer to the practice
        // system are still to come: no close passes, not even the program's own, and the save closes
        // the window when it has answered.
        if (fenster.vm.speichert) {
            ereignis.accepted = false;
            return;
        }
        if (fenster.ohneNachfrage)
            return;
        if (!fenster.vm.geaendert)
            return;
        // Refused at once; the question comes after, and closes the window when the user agrees.
        ereignis.accepted = false;
        fenster.vm.abschluss.schliessenFragen();
    }

    RezeptEintraege {
        id: eintraege
    }

    Connections {
        target: fenster.vm

        // A save that left the window open (refused, or its boxes closed) hands the keys back.
        function onSpeichertChanged() {
            if (!fenster.vm.speichert)
                suchfeld.forceActiveFocus();
        }

        function onTrefferUebernommen(zeile: int) {
            if (!fenster.mengeNachUebernahme)
                return;
            fenster.mengeNachUebernahme = false;
            mengeFokus.zeile = zeile;
            mengeFokus.restart();
        }
    }

    // After the list has made the new line's row.
    Timer {
        id: mengeFokus

        property int zeile: -1

        interval: 0
        onTriggered: fenster.mengeFokussieren(mengeFokus.zeile)
    }

    // Also while a text box has the focus and while the buttons are disabled: the commands decide.
    Shortcut {
        sequences: ["Ctrl+S", "Meta+S"]
        context: Qt.WindowShortcut
        onActivated: fenster.vm.speichernCommand.execute()
    }

    Shortcut {
        sequences: ["Ctrl+P", "Meta+P"]
        context: Qt.WindowShortcut
        onActivated: fenster.vm.druckenCommand.execute()
    }

    Shortcut {
        sequences: ["Ctrl+E", "Meta+E"]
        context: Qt.WindowShortcut
        onActivated: fenster.vm.sendenCommand.execute()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "markenstreifen"
            klassen: "markenstreifen"
            Layout.fillWidth: true
        }

        // The document, the patient, the practitioner and the dosage form.
        OKasten {
            klassen: "kopf"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 20

                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter

                    OText {
                        objectName: "dokumentzeile"
                        text: fenster.vm ? fenster.vm.art + " · " + fenster.vm.datumText : ""
                        klassen: "ueberschrift"
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }

                    OText {
                        objectName: "patientName"
                        text: fenster.vm ? fenster.vm.patientName : ""
                        klassen: "titel"
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }

                    OText {
                        objectName: "patientZeile"
                        text: fenster.vm ? fenster.vm.patientZeile : ""
                        klassen: "leise klein"
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }

                RowLayout {
                    spacing: 16
                    // What a running save stores is fixed until it ends.
                    enabled: fenster.vm !== null && !fenster.vm.speichert
                    Layout.alignment: Qt.AlignVCenter

                    Column {
                        spacing: 4
                        Layout.alignment: Qt.AlignVCenter

                        OText {
                            text: "Behandler"
                            klassen: "ueberschrift"
                        }

                        Row {
                            objectName: "behandlerzeile"
                            spacing: 4
                            visible: fenster.vm !== null && !fenster.vm.ohneBehandler

                            OAuswahl {
                                id: behandlerwahl

                                objectName: "behandlerWahl"
                                width: 250
                                model: fenster.vm ? fenster.vm.behandler : null
                                gewaehlt: fenster.vm ? fenster.vm.ausgewaehlterBehandler : null
                                platzhalter: "Behandler wählen"
                                enabled: fenster.vm !== null && fenster.vm.kannBearbeiten
                                eintragVorlage: eintraege.behandler
                                onGewaehltWird: (eintrag) => fenster.vm.ausgewaehlterBehandler = eintrag
                            }

                            OButton {
                                objectName: "behandlerBearbeiten"
                                klassen: "flach"
                                symbol: "fa-pen-to-square"
                                height: behandlerwahl.height
                                enabled: fenster.vm !== null && fenster.vm.ausgewaehlterBehandler !== null
                                         && fenster.vm.behandlerBearbeitenCommand.canExecute
                                Accessible.name: "Behandler bearbeiten"
                                ToolTip.visible: hovered
                                ToolTip.text: "Behandler bearbeiten: Praxis auf dem Rezept, E-Mail-Konto"
                                onClicked: fenster.vm.behandlerBearbeitenCommand.execute()
                            }
                        }

                        OButton {
                            objectName: "behandlerAnlegen"
                            klassen: "knopf"
                            symbol: "fa-user-doctor"
                            text: "Behandler anlegen"
                            visible: fenster.vm !== null && fenster.vm.ohneBehandler
                            enabled: fenster.vm !== null && fenster.vm.behandlerAnlegenCommand.canExecute
                            onClicked: fenster.vm.behandlerAnlegenCommand.execute()
                        }
                    }

                    Column {
                        spacing: 4
                        Layout.alignment: Qt.AlignVCenter

                        OText {
                            text: "Darreichungsform"
                            klassen: "ueberschrift"
                        }

                        OSegmentleiste {
                            objectName: "darreichungsform"
                            enabled: fenster.vm !== null && fenster.vm.kannBearbeiten

                            OSegment {
                                objectName: "rohdroge"
                                text: "Rohdroge"
                                checked: fenster.vm !== null && fenster.vm.istRohdroge
                                onToggled: fenster.vm.istRohdroge = checked
                            }
                            OSegment {
                                objectName: "granulat"
                                text: "Granulat"
                                checked: fenster.vm !== null && fenster.vm.istGranulat
                                onToggled: fenster.vm.istGranulat = checked
                            }
                            OSegment {
                                objectName: "tropfen"
                                text: "Tropfen"
                                checked: fenster.vm !== null && fenster.vm.istTropfen
                                onToggled: fenster.vm.istTropfen = checked
                            }
                        }
                    }
                }
            }
        }

        // The banners: database, library, hints.
        ColumnLayout {
            objectName: "banner"
            spacing: 8
            // From the view model, not from the banners: a hidden stack hides its banners too.
            visible: fenster.vm !== null
                     && (fenster.vm.hatDatenbankmeldung || fenster.vm.hatBibliotheksmeldung
                         || fenster.vm.auftragshinweise !== "" || fenster.vm.hinweise.length > 0)
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 12
            Layout.rightMargin: 20

            OKasten {
                id: datenbankbanner

                objectName: "datenbankbanner"
                klassen: "warnung"
                visible: fenster.vm !== null && fenster.vm.hatDatenbankmeldung
                Layout.fillWidth: true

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
                        objectName: "datenbankmeldung"
                        text: fenster.vm ? fenster.vm.datenbankmeldung : ""
                        color: Farben.gelbBrush
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    OButton {
                        objectName: "erneutVersuchen"
                        klassen: "knopf"
                        text: "Erneut versuchen"
                        enabled: fenster.vm !== null && fenster.vm.erneutVersuchenCommand.canExecute
                        Layout.alignment: Qt.AlignVCenter
                        onClicked: fenster.vm.erneutVersuchenCommand.execute()
                    }
                }
            }

            OKasten {
                id: bibliotheksbanner

                objectName: "bibliotheksbanner"
                klassen: "hinweis"
                visible: fenster.vm !== null && fenster.vm.hatBibliotheksmeldung
                Layout.fillWidth: true

                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    OSymbol {
                        name: "fa-book-medical"
                        farbe: Farben.blauBrush
                        Layout.alignment: Qt.AlignVCenter
                    }

                    OText {
                        objectName: "bibliotheksmeldung"
                        text: fenster.vm ? fenster.vm.bibliotheksmeldung : ""
                        color: Farben.blauBrush
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // What the practice system's request lacked; the prescription can be written all the same.
            OKasten {
                objectName: "auftragsbanner"
                klassen: "hinweis"
                visible: fenster.vm !== null && fenster.vm.auftragshinweise !== ""
                Layout.fillWidth: true

                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    OSymbol {
                        name: "fa-file-import"
                        farbe: Farben.blauBrush
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                    }

                    OText {
                        objectName: "auftragshinweise"
                        text: fenster.vm ? fenster.vm.auftragshinweise : ""
                        color: Farben.blauBrush
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            OKasten {
                id: hinweiskarte

                objectName: "hinweiskarte"
                klassen: "hinweis"
                visible: fenster.vm !== null && fenster.vm.hinweise.length > 0
                Layout.fillWidth: true

                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    OSymbol {
                        name: "fa-circle-info"
                        farbe: Farben.blauBrush
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                    }

                    ColumnLayout {
                        objectName: "hinweise"
                        spacing: 0
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop

                        Repeater {
                            model: fenster.vm ? fenster.vm.hinweise : []

                            HinweisZeile {
                                Layout.fillWidth: true
                            }
                        }
                    }

                    OButton {
                        objectName: "hinweiseSchliessen"
                        klassen: "flach"
                        symbol: "fa-xmark"
                        Accessible.name: "Hinweise ausblenden"
                        ToolTip.visible: hovered
                        ToolTip.text: "Hinweise ausblenden"
                        Layout.alignment: Qt.AlignTop
                        onClicked: fenster.vm.hinweiseSchliessenCommand.execute()
                    }
                }
            }
        }

        // The editor card and the side card; the side card keeps its 380 at every width.
        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 12
            Layout.rightMargin: 20
            Layout.bottomMargin: 16

            OKarte {
                id: editorkarte

                objectName: "editorkarte"
                // Nothing typed while a save runs may go unsaved: the lines, notes and search wait for it.
                enabled: fenster.vm !== null && !fenster.vm.speichert
                leftPadding: 16
                topPadding: 16
                rightPadding: 16
                bottomPadding: 16
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 0

                Item {
                    anchors.fill: parent

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0

                        OTextfeld {
                            id: suchfeld

                            objectName: "Suchfeld"
                            klassen: "suche"
                            text: fenster.vm ? fenster.vm.suchtext : ""
                            platzhalter: "Arznei, Rezeptur oder Fertigarznei suchen – Pinyin, Latein oder Deutsch"
                            visible: fenster.vm !== null && fenster.vm.kannBearbeiten
                            leftPadding: 10 + lupe.width + 2 + 8
                            Layout.fillWidth: true
                            // Before the box itself sees them; a key not handled here reaches the box.
                            Keys.onPressed: (taste) => {
                                const vm = fenster.vm;
                                if (!vm)
                                    return;
                                if (taste.key === Qt.Key_Up && vm.sucheOffen) {
                                    vm.trefferWechseln(-1);
                                    taste.accepted = true;
                                } else if (taste.key === Qt.Key_Down && vm.sucheOffen) {
                                    vm.trefferWechseln(1);
                                    taste.accepted = true;
                                } else if ((taste.key === Qt.Key_Return || taste.key === Qt.Key_Enter)
                                           && vm.suchtext.trim() !== "") {
                                    // Also before the hits of the text typed last show: the view model
                                    // then waits for them and never takes an older text's hit.
                                    fenster.mengeNachUebernahme = true;
                                    vm.trefferUebernehmenCommand.execute();
                                    taste.accepted = true;
                                } else if (taste.key === Qt.Key_Escape && (vm.sucheOffen || vm.suchtext !== "")) {
                                    vm.sucheSchliessen();
                                    taste.accepted = true;
                                } else if (taste.key === Qt.Key_Tab && taste.modifiers === Qt.NoModifier) {
                                    fenster.suchfeldTab();
                                    taste.accepted = true;
                                }
                            }
                            onTextEdited: fenster.vm.suchtext = text

                            OSymbol {
                                id: lupe

                                name: "fa-magnifying-glass"
                                klassen: "leise"
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }

                        // The prescription's lines, or the note that there are none yet; a stored old
                        // text covers both.
                        Item {
                            id: rezeptbereich

                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.topMargin: 14
                            Layout.minimumHeight: 60

                            ColumnLayout {
                                anchors.fill: parent
                                spacing: 0
                                visible: fenster.vm !== null && !fenster.vm.istAltrezept

                                OText {
                                    text: "Rp.:"
                                    klassen: "ueberschrift"
                                    Layout.leftMargin: 2
                                    Layout.bottomMargin: 6
                                }

                                Item {
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true

                                    OLeer {
                                        objectName: "keinePositionen"
                                        symbol: "fa-mortar-pestle"
                                        text: "Noch keine Arzneien im Rezept"
                                        textklassen: "fett"
                                        zusatz: "Suchen Sie oben nach einer Arznei oder Rezeptur und übernehmen Sie sie mit der Eingabetaste."
                                        visible: fenster.vm !== null && fenster.vm.keinePositionen
                                        anchors.centerIn: parent
                                    }

                                    ListView {
                                        id: positionen

                                        objectName: "positionen"
                                        anchors.fill: parent
                                        clip: true
                                        boundsBehavior: Flickable.StopAtBounds
                                        visible: fenster.vm !== null && !fenster.vm.keinePositionen
                                        model: fenster.vm ? fenster.vm.positionen : null
                                        ScrollBar.vertical: ScrollBar {}

                                        delegate: PositionsZeile {
                                            id: positionszeile

                                            required property int index

                                            width: positionen.width - (positionen.contentHeight > positionen.height ? 12 : 0)
                                            onMengeFertig: suchfeld.forceActiveFocus(Qt.TabFocusReason)
                                            onMengeWeiter: (schritt) => fenster.mengeWechseln(positionszeile.index + schritt)
                                        }
                                    }
                                }
                            }

                            Rectangle {
                                objectName: "alttext"
                                color: Farben.fensterBrush
                                radius: 8
                                visible: fenster.vm !== null && fenster.vm.istAltrezept
                                anchors.fill: parent

                                ScrollView {
                                    anchors.fill: parent
                                    anchors.margins: 14
                                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                                    TextEdit {
                                        text: fenster.vm ? fenster.vm.alttext : ""
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        color: Farben.tinteBrush
                                        selectionColor: Farben.hauptknopfBrush
                                        selectedTextColor: Farben.hauptknopfTextBrush
                                        font: fenster.font
                                        width: parent ? parent.width : 0
                                    }
                                }
                            }
                        }

                        // The sum per daily dose, the total and the number of daily doses.
                        RowLayout {
                            objectName: "summenleiste"
                            spacing: 8
                            visible: fenster.vm !== null && !fenster.vm.keinePositionen
                            Layout.fillWidth: true
                            Layout.topMargin: 10

                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Layout.alignment: Qt.AlignVCenter

                                OText {
                                    objectName: "summe"
                                    text: fenster.vm ? "Summe je Tagesdosis: " + fenster.vm.summe : ""
                                    klassen: "fett"
                                    visible: fenster.vm !== null && fenster.vm.summe !== ""
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }

                                OText {
                                    objectName: "gesamt"
                                    text: fenster.vm ? fenster.vm.gesamt : ""
                                    klassen: "leise klein"
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }

                            OText {
                                text: "Tagesdosen"
                                Layout.alignment: Qt.AlignVCenter
                            }

                            OZahlfeld {
                                objectName: "tagesdosen"
                                wert: fenster.vm ? fenster.vm.anzahlTagesdosen : undefined
                                minimum: 1
                                maximum: 365
                                schritt: 1
                                format: "0"
                                platzhalter: "Anzahl"
                                enabled: fenster.vm !== null && fenster.vm.kannBearbeiten
                                Layout.preferredWidth: 130
                                Layout.fillWidth: false
                                Layout.alignment: Qt.AlignVCenter
                                onGeaendert: (wert) => fenster.vm.anzahlTagesdosen = wert
                            }
                        }

                        // The intake and preparation notes.
                        ColumnLayout {
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.topMargin: 14

                            RowLayout {
                                spacing: 8
                                Layout.fillWidth: true

                                OText {
                                    text: "Einnahmehinweis"
                                    klassen: "ueberschrift"
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignBottom
                                }

                                OAuswahl {
                                    id: bausteinwahl

                                    objectName: "textbausteine"
                                    model: fenster.vm ? fenster.vm.textbausteine : null
                                    platzhalter: "Textbaustein einfügen"
                                    enabled: fenster.vm !== null && fenster.vm.kannBearbeiten
                                    eintragVorlage: eintraege.textbaustein
                                    popup.width: Math.max(bausteinwahl.width, 460)
                                    Layout.preferredWidth: 220
                                    onGewaehltWird: (eintrag) => fenster.textbausteinGewaehlt(eintrag as TextbausteinZeile)
                                }

                                OButton {
                                    objectName: "alsTextbausteinMerken"
                                    klassen: "flach"
                                    symbol: "fa-bookmark"
                                    enabled: fenster.vm !== null && fenster.vm.alsTextbausteinMerkenCommand.canExecute
                                    Accessible.name: "Diesen Hinweis als Textbaustein merken"
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Diesen Hinweis als Textbaustein merken"
                                    onClicked: fenster.vm.alsTextbausteinMerkenCommand.execute()
                                }
                            }

                            OTextbereich {
                                objectName: "einnahmehinweis"
                                text: fenster.vm ? fenster.vm.einnahmehinweis : ""
                                platzhalter: "z. B. 2 x täglich 1 Beutel in 200 ml warmem Wasser"
                                nurLesen: fenster.vm !== null && fenster.vm.istAltrezept
                                Layout.fillWidth: true
                                Layout.preferredHeight: 64
                                onTextChanged: {
                                    if (fenster.vm)
                                        fenster.vm.einnahmehinweis = text;
                                }
                            }

                            OTextfeld {
                                objectName: "zubereitungshinweis"
                                text: fenster.vm ? fenster.vm.zubereitungshinweis : ""
                                platzhalter: "Hinweis zur Zubereitung für die Apotheke (wahlweise)"
                                readOnly: fenster.vm !== null && fenster.vm.istAltrezept
                                Layout.fillWidth: true
                                onTextEdited: fenster.vm.zubereitungshinweis = text
                            }
                        }
                    }

                    // The hits, over the lines, the total and the notes while the search is open.
                    OKasten {
                        id: trefferschicht

                        objectName: "treffer"
                        klassen: "karte treffer"
                        z: 10
                        visible: fenster.vm !== null && fenster.vm.sucheOffen
                        x: 0
                        y: rezeptbereich.y + 4
                        width: parent.width
                        height: Math.min(380, implicitHeight, parent.height - y)

                        ColumnLayout {
                            anchors.fill: parent
                            spacing: 0

                            ListView {
                                id: trefferliste

                                objectName: "Trefferliste"
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                model: fenster.vm ? fenster.vm.treffer : null
                                currentIndex: -1
                                highlightMoveDuration: 0
                                implicitHeight: contentHeight
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredHeight: contentHeight
                                ScrollBar.vertical: ScrollBar {}

                                delegate: ItemDelegate {
                                    id: trefferzeile

                                    required property TrefferViewModel eintrag
                                    required property int index

                                    width: trefferliste.width
                                    highlighted: fenster.vm !== null && fenster.vm.ausgewaehlterTreffer === trefferzeile.eintrag
                                    focusPolicy: Qt.NoFocus
                                    leftPadding: 12
                                    rightPadding: 12
                                    topPadding: 8
                                    bottomPadding: 8
                                    onClicked: fenster.trefferGetippt(trefferzeile.eintrag)
                                    onHighlightedChanged: {
                                        if (trefferzeile.highlighted)
                                            trefferliste.positionViewAtIndex(trefferzeile.index, ListView.Contain);
                                    }

                                    background: Rectangle {
                                        radius: 6
                                        color: trefferzeile.highlighted ? Farben.markeFlaecheBrush
                                                                        : (trefferzeile.hovered ? Farben.knopfHoverBrush : "transparent")
                                    }

                                    contentItem: TrefferZeile {
                                        eintrag: trefferzeile.eintrag
                                    }
                                }
                            }

                            OText {
                                objectName: "suchhinweis"
                                text: fenster.vm ? fenster.vm.suchhinweis : ""
                                klassen: "leise klein"
                                visible: fenster.vm !== null && fenster.vm.suchhinweis !== ""
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                Layout.leftMargin: 14
                                Layout.topMargin: 8
                                Layout.rightMargin: 14
                                Layout.bottomMargin: 8
                            }
                        }
                    }
                }
            }

            // Earlier prescriptions, favourites and the article last looked at.
            OKarte {
                objectName: "seitenkarte"
                leftPadding: 4
                topPadding: 8
                rightPadding: 4
                bottomPadding: 4
                Layout.preferredWidth: 380
                Layout.minimumWidth: 380
                Layout.maximumWidth: 380
                Layout.fillHeight: true

                OSeitenreiter {
                    objectName: "seitenreiter"
                    anchors.fill: parent
                    titel: ["Frühere Rezepte", "Favoriten", "Bibliothek"]
                    namen: ["reiterFruehere", "reiterFavoriten", "reiterBibliothek"]

                    Item {
                        OLeer {
                            objectName: "keineFrueheren"
                            symbol: "fa-clock-rotate-left"
                            // Without the database the list is empty because it could not be loaded.
                            text: fenster.vm !== null && fenster.vm.hatDatenbankmeldung
                                  ? "Die früheren Rezepte ließen sich nicht laden."
                                  : "Für diesen Patienten gibt es noch keine Rezepte."
                            textklassen: "leise klein"
                            visible: fenster.vm !== null && fenster.vm.keineFrueheren
                            anchors.centerIn: parent
                        }

                        ListView {
                            id: fruehere

                            objectName: "fruehere"
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.topMargin: 4
                            anchors.rightMargin: 8
                            anchors.bottomMargin: 4
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: fenster.vm ? fenster.vm.fruehere : null
                            ScrollBar.vertical: ScrollBar {}

                            delegate: VorlagenKarte {
                                width: fruehere.width - (fruehere.contentHeight > fruehere.height ? 10 : 0)
                            }
                        }
                    }

                    Item {
                        OLeer {
                            objectName: "keineFavoriten"
                            symbol: "fa-star"
                            text: "Noch keine Favoriten. Ein fertiges Rezept lässt sich unten mit „Als Favorit speichern“ merken."
                            textklassen: "leise klein"
                            visible: fenster.vm !== null && fenster.vm.keineFavoriten
                            anchors.centerIn: parent
                        }

                        ListView {
                            id: favoriten

                            objectName: "favoriten"
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.topMargin: 4
                            anchors.rightMargin: 8
                            anchors.bottomMargin: 4
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: fenster.vm ? fenster.vm.favoriten : null
                            ScrollBar.vertical: ScrollBar {}

                            delegate: VorlagenKarte {
                                width: favoriten.width - (favoriten.contentHeight > favoriten.height ? 10 : 0)
                            }
                        }
                    }

                    Item {
                        OLeer {
                            objectName: "keinArtikel"
                            symbol: "fa-book-medical"
                            text: "Hier stehen Namen, Dosierung und Hinweise der zuletzt gewählten Arznei."
                            textklassen: "leise klein"
                            visible: fenster.vm !== null && fenster.vm.artikel === null
                            anchors.centerIn: parent
                        }

                        Artikelansicht {
                            objectName: "artikel"
                            artikel: fenster.vm ? fenster.vm.artikel : null
                            visible: artikel !== null
                            anchors.fill: parent
                        }
                    }
                }
            }
        }

        OKasten {
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                OButton {
                    objectName: "abbrechen"
                    klassen: "flach"
                    symbol: "fa-xmark"
                    text: "Abbrechen"
                    enabled: fenster.vm !== null && fenster.vm.abbrechenCommand.canExecute
                    onClicked: fenster.vm.abbrechenCommand.execute()
                }

                OText {
                    objectName: "speichertHinweis"
                    text: "Wird gespeichert …"
                    klassen: "leise"
                    visible: fenster.vm !== null && fenster.vm.speichert
                }

                Item {
                    Layout.fillWidth: true
                }

                OButton {
                    objectName: "alsFavoritSpeichern"
                    klassen: "knopf"
                    symbol: "fa-star"
                    text: "Als Favorit speichern"
                    visible: fenster.vm !== null && fenster.vm.kannBearbeiten
                    enabled: fenster.vm !== null && !fenster.vm.keinePositionen
                             && fenster.vm.alsFavoritSpeichernCommand.canExecute
                    onClicked: fenster.vm.alsFavoritSpeichernCommand.execute()
                }

                OButton {
                    objectName: "senden"
                    klassen: "knopf"
                    symbol: "fa-paper-plane"
                    text: "Senden\u00a0…"
                    enabled: fenster.vm !== null && fenster.vm.kannAbschliessen
                             && fenster.vm.sendenCommand.canExecute
                    ToolTip.visible: hovered
                    ToolTip.text: "Speichern und per E-Mail an die Apotheke senden (Strg+E)"
                    onClicked: fenster.vm.sendenCommand.execute()
                }

                OButton {
                    objectName: "drucken"
                    klassen: "knopf"
                    symbol: "fa-print"
                    text: "Drucken …"
                    enabled: fenster.vm !== null && fenster.vm.kannAbschliessen
                             && fenster.vm.druckenCommand.canExecute
                    ToolTip.visible: hovered
                    ToolTip.text: "Speichern und drucken (Strg+P)"
                    onClicked: fenster.vm.druckenCommand.execute()
                }

                OButton {
                    objectName: "speichern"
                    klassen: "haupt"
                    symbol: "fa-floppy-disk"
                    text: "Speichern"
                    enabled: fenster.vm !== null && fenster.vm.kannSpeichern
                             && fenster.vm.speichernCommand.canExecute
                    ToolTip.visible: hovered
                    ToolTip.text: "Speichern und das Rezept an das Praxissystem melden (Strg+S)"
                    onClicked: fenster.vm.speichernCommand.execute()
                }
            }
        }
    }
}
