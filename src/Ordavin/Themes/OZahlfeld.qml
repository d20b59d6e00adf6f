import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// A number field for an optional decimal. `wert` is a number or undefined; every change the user makes
// (typing, the up and down buttons, the arrow keys) is reported through `geaendert` at once, kept
// within `minimum` and `maximum` by the field's view model, which reads and steps the number; the field
// only shows it. An emptied field reports undefined and shows `platzhalter`.
// `format` says how the number shows: "0", "0.#", "0.## pt", "0.# mm" (digits after the point: "0"
// always shown, "#" only when needed; what follows the pattern is the unit), with a German decimal comma.
RowLayout {
    id: feld

    property var wert
    property real minimum: 0
    property real maximum: 1e9
    property real schritt: 1
    property string format: "0"
    property string platzhalter
    readonly property alias eingabe: textfeld

    signal geaendert(var wert)

    function formatieren(zahl: real): string {
        var text = zahl.toFixed(modell.stellen);
        if (modell.stellen > 0) {
            var teile = text.split(".");
            var nachkomma = teile[1];
            while (nachkomma.length > modell.pflichtstellen && nachkomma.endsWith("0"))
                nachkomma = nachkomma.slice(0, -1);
            text = nachkomma.length > 0 ? teile[0] + "," + nachkomma : teile[0];
        }
        return text + modell.einheit;
    }

    function anzeigen() {
        textfeld.text = feld.wert === undefined || feld.wert === null ? "" : feld.formatieren(feld.wert);
    }

    function schreiten(richtung: int) {
        feld.geaendert(modell.geschritten(feld.wert, richtung));
        feld.anzeigen();
    }

    spacing: 2
    onWertChanged: {
        if (!textfeld.activeFocus)
            anzeigen();
    }
    Component.onCompleted: anzeigen()

    // The field's view model decides what a text is worth and where a step goes, within the range.
    ZahlfeldViewModel {
        id: modell

        minimum: feld.minimum
        maximum: feld.maximum
        schritt: feld.schritt
        format: feld.format
    }

    TextField {
        id: textfeld

        objectName: "zahl"
        placeholderText: feld.platzhalter
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        maximumLength: 24
        selectByMouse: true
        Layout.fillWidth: true
        Layout.minimumWidth: 40
        onTextEdited: {
            if (modell.leer(textfeld.text)) {
                feld.geaendert(undefined);
                return;
            }
            var zahl = modell.gelesen(textfeld.text);
            if (zahl !== undefined)
                feld.geaendert(zahl);
        }
        onEditingFinished: feld.anzeigen()
        Keys.onUpPressed: feld.schreiten(1)
        Keys.onDownPressed: feld.schreiten(-1)
    }

    ColumnLayout {
        spacing: 0
        Layout.fillHeight: true

        OButton {
            objectName: "hoeher"
            klassen: "flach klein"
            symbol: "fa-chevron-up"
            focusPolicy: Qt.NoFocus
            enabled: feld.enabled && (feld.wert === undefined || feld.wert === null || feld.wert < feld.maximum)
            topPadding: 0
            bottomPadding: 0
            implicitHeight: textfeld.implicitHeight / 2
            Layout.preferredHeight: textfeld.implicitHeight / 2
            onClicked: feld.schreiten(1)
        }

        OButton {
            objectName: "tiefer"
            klassen: "flach klein"
            symbol: "fa-chevron-down"
            focusPolicy: Qt.NoFocus
            enabled: feld.enabled && (feld.wert === undefined || feld.wert === null || feld.wert > feld.minimum)
            topPadding: 0
            bottomPadding: 0
            implicitHeight: textfeld.implicitHeight / 2
            Layout.preferredHeight: textfeld.implicitHeight / 2
            onClicked: feld.schreiten(-1)
        }
    }
}
