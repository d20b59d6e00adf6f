pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The editor card: the library search with its hits, the prescription's lines or its old text, the sum and
// the daily doses, and the notes. It keeps the keyboard in the search box between herbs.
OKarte {
    id: editorkarte

    required property RezeptViewModel vm
    // A hit taken with Enter hands the focus to the amount of its first new line.
    property bool mengeNachUebernahme: false

    function suchfeldFokussieren() {
        suchfeld.forceActiveFocus();
    }

    // A tapped hit is taken, and the next search can be typed at once.
    function trefferGetippt(treffer: TrefferViewModel) {
        if (!editorkarte.vm || !treffer)
            return;
        editorkarte.mengeNachUebernahme = false;
        editorkarte.vm.ausgewaehlterTreffer = treffer;
        editorkarte.vm.trefferUebernehmenCommand.execute(treffer);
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
            editorkarte.mengeFokussieren(zeile);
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
        if (editorkarte.vm.suchtext.trim() !== "")
            return;
        let naechstes = suchfeld.nextItemInFocusChain(true);
        while (naechstes && naechstes !== suchfeld && editorkarte.inDenZeilen(naechstes))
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

    function textbausteinGewaehlt(baustein: TextbausteinZeile) {
        if (!editorkarte.vm || !baustein)
            return;
        editorkarte.vm.textbausteinEinfuegenCommand.execute(baustein);
        // The box shows its placeholder again; the block's choice is never kept, so the same block can
        // be chosen again at once.
        bausteinwahl.stellen();
    }

    objectName: "editorkarte"
    // Nothing typed while a save runs may go unsaved: the lines, notes and search wait for it.
    enabled: editorkarte.vm !== null && !editorkarte.vm.speichert
    leftPadding: 16
    topPadding: 16
    rightPadding: 16
    bottomPadding: 16
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumWidth: 0

    RezeptEintraege {
        id: eintraege
    }

    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            OTextfeld {
                id: suchfeld

                objectName: "Suchfeld"
                klassen: "suche"
                text: editorkarte.vm ? editorkarte.vm.suchtext : ""
                platzhalter: "Arznei, Rezeptur oder Fertigarznei suchen – Pinyin, Latein oder Deutsch"
                visible: editorkarte.vm !== null && editorkarte.vm.kannBearbeiten
                leftPadding: 10 + lupe.width + 2 + 8
                Layout.fillWidth: true
                // Before the box itself sees them; a key not handled here reaches the box.
                Keys.onPressed: (taste) => {
                    const vm = editorkarte.vm;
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
                        editorkarte.mengeNachUebernahme = true;
                        vm.trefferUebernehmenCommand.execute();
                        taste.accepted = true;
                    } else if (taste.key === Qt.Key_Escape && (vm.sucheOffen || vm.suchtext !== "")) {
                        vm.sucheSchliessen();
                        taste.accepted = true;
                    } else if (taste.key === Qt.Key_Tab && taste.modifiers === Qt.NoModifier) {
                        editorkarte.suchfeldTab();
                        taste.accepted = true;
                    }
                }
                onTextEdited: editorkarte.vm.suchtext = text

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
                    visible: editorkarte.vm !== null && !editorkarte.vm.istAltrezept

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
                            visible: editorkarte.vm !== null && editorkarte.vm.keinePositionen
                            anchors.centerIn: parent
                        }

                        ListView {
                            id: positionen

                            objectName: "positionen"
                            anchors.fill: parent
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            visible: editorkarte.vm !== null && !editorkarte.vm.keinePositionen
                            model: editorkarte.vm ? editorkarte.vm.positionen : null
                            ScrollBar.vertical: ScrollBar {}

                            delegate: PositionsZeile {
                                id: positionszeile

                                required property int index

                                width: positionen.width - (positionen.contentHeight > positionen.height ? 12 : 0)
                                onMengeFertig: suchfeld.forceActiveFocus(Qt.TabFocusReason)
                                onMengeWeiter: (schritt) => editorkarte.mengeWechseln(positionszeile.index + schritt)
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "alttext"
                    color: Farben.fensterBrush
                    radius: 8
                    visible: editorkarte.vm !== null && editorkarte.vm.istAltrezept
                    anchors.fill: parent

                    ScrollView {
                        anchors.fill: parent
                        anchors.margins: 14
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                        TextEdit {
                            text: editorkarte.vm ? editorkarte.vm.alttext : ""
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Farben.tinteBrush
                            selectionColor: Farben.hauptknopfBrush
                            selectedTextColor: Farben.hauptknopfTextBrush
                            font: editorkarte.font
                            width: parent ? parent.width : 0
                        }
                    }
                }
            }

            // The sum per daily dose, the total and the number of daily doses.
            RowLayout {
                objectName: "summenleiste"
                spacing: 8
                visible: editorkarte.vm !== null && !editorkarte.vm.keinePositionen
                Layout.fillWidth: true
                Layout.topMargin: 10

                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter

                    OText {
                        objectName: "summe"
                        text: editorkarte.vm ? "Summe je Tagesdosis: " + editorkarte.vm.summe : ""
                        klassen: "fett"
                        visible: editorkarte.vm !== null && editorkarte.vm.summe !== ""
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }

                    OText {
                        objectName: "gesamt"
                        text: editorkarte.vm ? editorkarte.vm.gesamt : ""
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
                    wert: editorkarte.vm ? editorkarte.vm.anzahlTagesdosen : undefined
                    minimum: 1
                    maximum: 365
                    schritt: 1
                    format: "0"
                    platzhalter: "Anzahl"
                    enabled: editorkarte.vm !== null && editorkarte.vm.kannBearbeiten
                    Layout.preferredWidth: 130
                    Layout.fillWidth: false
                    Layout.alignment: Qt.AlignVCenter
                    onGeaendert: (wert) => editorkarte.vm.anzahlTagesdosen = wert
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
                        model: editorkarte.vm ? editorkarte.vm.textbausteine : null
                        platzhalter: "Textbaustein einfügen"
                        enabled: editorkarte.vm !== null && editorkarte.vm.kannBearbeiten
                        eintragVorlage: eintraege.textbaustein
                        popup.width: Math.max(bausteinwahl.width, 460)
                        Layout.preferredWidth: 220
                        onGewaehltWird: (eintrag) => editorkarte.textbausteinGewaehlt(eintrag as TextbausteinZeile)
                    }

                    OButton {
                        objectName: "alsTextbausteinMerken"
                        klassen: "flach"
                        symbol: "fa-bookmark"
                        enabled: editorkarte.vm !== null && editorkarte.vm.alsTextbausteinMerkenCommand.canExecute
                        Accessible.name: "Diesen Hinweis als Textbaustein merken"
                        ToolTip.visible: hovered
                        ToolTip.text: "Diesen Hinweis als Textbaustein merken"
                        onClicked: editorkarte.vm.alsTextbausteinMerkenCommand.execute()
                    }
                }

                OTextbereich {
                    objectName: "einnahmehinweis"
                    text: editorkarte.vm ? editorkarte.vm.einnahmehinweis : ""
                    platzhalter: "z. B. 2 x täglich 1 Beutel in 200 ml warmem Wasser"
                    nurLesen: editorkarte.vm !== null && editorkarte.vm.istAltrezept
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    onTextChanged: {
                        if (editorkarte.vm)
                            editorkarte.vm.einnahmehinweis = text;
                    }
                }

                OTextfeld {
                    objectName: "zubereitungshinweis"
                    text: editorkarte.vm ? editorkarte.vm.zubereitungshinweis : ""
                    platzhalter: "Hinweis zur Zubereitung für die Apotheke (wahlweise)"
                    readOnly: editorkarte.vm !== null && editorkarte.vm.istAltrezept
                    Layout.fillWidth: true
                    onTextEdited: editorkarte.vm.zubereitungshinweis = text
                }
            }
        }

        // The hits, over the lines, the total and the notes while the search is open.
        OKasten {
            id: trefferschicht

            objectName: "treffer"
            klassen: "karte treffer"
            z: 10
            visible: editorkarte.vm !== null && editorkarte.vm.sucheOffen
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
                    model: editorkarte.vm ? editorkarte.vm.treffer : null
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
                        highlighted: editorkarte.vm !== null && editorkarte.vm.ausgewaehlterTreffer === trefferzeile.eintrag
                        focusPolicy: Qt.NoFocus
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 8
                        bottomPadding: 8
                        onClicked: editorkarte.trefferGetippt(trefferzeile.eintrag)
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
                    text: editorkarte.vm ? editorkarte.vm.suchhinweis : ""
                    klassen: "leise klein"
                    visible: editorkarte.vm !== null && editorkarte.vm.suchhinweis !== ""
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

    Connections {
        target: editorkarte.vm

        // A save that left the window open (refused, or its boxes closed) hands the keys back.
        function onSpeichertChanged() {
            if (!editorkarte.vm.speichert)
                suchfeld.forceActiveFocus();
        }

        function onTrefferUebernommen(zeile: int) {
            if (!editorkarte.mengeNachUebernahme)
                return;
            editorkarte.mengeNachUebernahme = false;
            mengeFokus.zeile = zeile;
            mengeFokus.restart();
        }
    }

    // After the list has made the new line's row.
    Timer {
        id: mengeFokus

        property int zeile: -1

        interval: 0
        onTriggered: editorkarte.mengeFokussieren(mengeFokus.zeile)
    }
}
