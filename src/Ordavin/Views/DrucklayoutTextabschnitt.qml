pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Ordavin

// The text section of the designer's property editor: the block text with its placeholder flyout, the
// font size and style, and the colour.
ColumnLayout {
    id: textabschnitt

    required property DrucklayoutViewModel vm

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
            textabschnitt.vm.blockeditor.platzhalterAnhaengenCommand.execute(ausdruck);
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

    // The block text box follows the model's text; see the box.
    Connections {
        function onBlockTextChanged() {
            if (blockTextFeld.text !== textabschnitt.vm.blockText)
                blockTextFeld.uebernehmen();
        }

        target: textabschnitt.vm
    }

    // Block texts are code-like: the fixed-width family of the theme.
    Stil {
        id: codeschrift

        typ: "TextBlock"
        klassen: "code"
    }

    objectName: "Textabschnitt"
    visible: textabschnitt.vm.istText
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
                onOpened: textabschnitt.platzhalterFokus(0)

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

                            model: textabschnitt.vm.platzhalterListe

                            delegate: Platzhaltereintrag {
                                id: platzhaltereintrag

                                required property PlatzhalterZeile eintrag
                                required property int index

                                width: platzhalterspalte.width
                                marke: platzhaltereintrag.eintrag.ausdruck
                                gruppe: platzhaltereintrag.eintrag.gruppe
                                name: platzhaltereintrag.eintrag.name
                                onClicked: textabschnitt.platzhalterGeklickt(platzhaltereintrag)
                                Keys.onReturnPressed: textabschnitt.platzhalterGeklickt(platzhaltereintrag)
                                Keys.onEnterPressed: textabschnitt.platzhalterGeklickt(platzhaltereintrag)
                                Keys.onUpPressed: textabschnitt.platzhalterFokus(platzhaltereintrag.index - 1)
                                Keys.onDownPressed: textabschnitt.platzhalterFokus(platzhaltereintrag.index + 1)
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
            blockTextFeld.text = textabschnitt.vm.blockText;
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
                textabschnitt.vm.blockText = blockTextFeld.text;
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
            wert: textabschnitt.vm.schriftgroesse
            minimum: 5
            maximum: 72
            schritt: 0.5
            format: "0.# pt"
            platzhalter: "Grundschrift"
            Layout.preferredWidth: 120
            Layout.fillWidth: false
            onGeaendert: (wert) => textabschnitt.vm.schriftgroesse = wert
        }

        OButton {
            objectName: "Fett"
            klassen: "knopf"
            symbol: "fa-bold"
            checkable: true
            checked: textabschnitt.vm.fett
            ToolTip.text: "Fett"
            ToolTip.visible: hovered
            onToggled: textabschnitt.vm.fett = checked
        }

        OButton {
            objectName: "Kursiv"
            klassen: "knopf"
            symbol: "fa-italic"
            checkable: true
            checked: textabschnitt.vm.kursiv
            ToolTip.text: "Kursiv"
            ToolTip.visible: hovered
            onToggled: textabschnitt.vm.kursiv = checked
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
            model: textabschnitt.vm.farben

            delegate: OFarbfeld {
                id: farbfeld

                required property FarbvorschlagZeile eintrag

                objectName: "farbe " + farbfeld.eintrag.name
                farbe: farbfeld.eintrag.pinsel
                name: farbfeld.eintrag.name
                onClicked: textabschnitt.vm.farbeWaehlenCommand.execute(farbfeld.eintrag)
            }
        }
    }

    OTextfeld {
        objectName: "Farbe"
        text: textabschnitt.vm.farbe
        platzhalter: "#000000"
        Layout.preferredWidth: 120
        onTextEdited: textabschnitt.vm.farbe = text
    }
}
