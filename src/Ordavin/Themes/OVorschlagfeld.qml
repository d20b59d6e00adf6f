pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ordavin

// A text box that suggests, below itself, the entries of `vorschlaege` that start with the typed text,
// ignoring case; an empty text suggests them all. Any text is accepted. The suggestions open whenever
// the user changes the text; Down enters them, a click or Return takes one. A taken suggestion comes
// out as `textEdited`, like typing.
OTextfeld {
    id: feld

    property var vorschlaege: []

    readonly property var treffer: feld.passende()

    // The edit signal comes before the text's change reaches the bindings, so this reads the text
    // itself rather than `treffer`.
    function passende(): var {
        return feld.vorschlaege.filter((v) => String(v).toLocaleLowerCase().startsWith(feld.text.toLocaleLowerCase()));
    }

    function hatTreffer(): bool {
        return feld.vorschlaege.some((v) => String(v).toLocaleLowerCase().startsWith(feld.text.toLocaleLowerCase()));
    }

    function vorschlagen() {
        if (feld.activeFocus && feld.hatTreffer())
            liste.open();
        else
            liste.close();
    }

    function nehmen(eintrag: string) {
        feld.text = eintrag;
        feld.textEdited();
        liste.close();
        feld.forceActiveFocus();
    }

    onTextEdited: feld.vorschlagen()
    Keys.onDownPressed: (taste) => {
        if (!liste.opened) {
            taste.accepted = false;
            return;
        }
        eintraege.currentIndex = 0;
        eintraege.forceActiveFocus();
    }
    onActiveFocusChanged: if (!feld.activeFocus && !eintraege.activeFocus) liste.close()

    Popup {
        id: liste

        objectName: "vorschlaege"
        y: feld.height + 2
        width: feld.width
        height: Math.min(eintraege.contentHeight, 240) + topPadding + bottomPadding
        padding: 4
        visible: false
        onClosed: eintraege.currentIndex = -1

        background: Rectangle {
            color: Farben.karteBrush
            border.color: Farben.randBrush
            radius: 8
        }

        ListView {
            id: eintraege

            objectName: "vorschlagsliste"
            model: liste.opened ? feld.treffer : []
            clip: true
            anchors.fill: parent
            currentIndex: -1
            Keys.onReturnPressed: if (eintraege.currentIndex >= 0) feld.nehmen(feld.treffer[eintraege.currentIndex])
            Keys.onEnterPressed: if (eintraege.currentIndex >= 0) feld.nehmen(feld.treffer[eintraege.currentIndex])
            Keys.onUpPressed: (taste) => {
                if (eintraege.currentIndex <= 0)
                    feld.forceActiveFocus();
                else
                    taste.accepted = false;
            }

            delegate: ItemDelegate {
                id: vorschlag

                required property string modelData
                required property int index

                objectName: "vorschlag " + modelData
                width: ListView.view.width
                text: modelData
                font: feld.font
                highlighted: eintraege.currentIndex === index
                leftPadding: 8
                onClicked: feld.nehmen(vorschlag.modelData)

                contentItem: Text {
                    text: vorschlag.text
                    font: vorschlag.font
                    color: Farben.tinteBrush
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }

                background: Rectangle {
                    color: vorschlag.highlighted || vorschlag.hovered ? Farben.knopfHoverBrush : "transparent"
                    radius: 6
                }
            }
        }
    }
}
