import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// A number field for an optional decimal. `wert` is a number or undefined; every change the user makes
// (typing, the up and down buttons, the arrow keys) is reported through `geaendert` at once, kept
// within `minimum` and `maximum`. An emptied field reports undefined and shows `platzhalter`.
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

    // The digits after the point in `format`: "##" of "0.## pt".
    readonly property string nachkommamuster: {
        if (feld.format.length < 2 || feld.format.charAt(0) !== "0" || feld.format.charAt(1) !== ".")
            return "";
        var ende = 2;
        while (ende < feld.format.length && "0#".indexOf(feld.format.charAt(ende)) >= 0)
            ende++;
        return feld.format.substring(2, ende);
    }
    readonly property int stellen: nachkommamuster.length
    readonly property int pflichtstellen: nachkommamuster.split("#").join("").length
    readonly property string einheit: feld.format.substring(stellen > 0 ? stellen + 2 : 1)

    function formatieren(zahl: real): string {
        var text = zahl.toFixed(feld.stellen);
        if (feld.stellen > 0) {
            var teile = text.split(".");
            var nachkomma = teile[1];
            while (nachkomma.length > feld.pflichtstellen && nachkomma.endsWith("0"))
                nachkomma = nachkomma.slice(0, -1);
            text = nachkomma.length > 0 ? teile[0] + "," + nachkomma : teile[0];
        }
        return text + feld.einheit;
    }

    // The typed text without the unit and the white space around it.
    function ohneEinheit(text: string): string {
        var rein = text.trim();
        var einheit = feld.einheit.trim();
        if (einheit !== "" && rein.endsWith(einheit))
            rein = rein.slice(0, rein.length - einheit.length).trim();
        return rein;
    }

    // The number of a text that is not empty, NaN for what is no number (yet): "-", ",", "1a".
    function lesen(text: string): real {
        var rein = feld.ohneEinheit(text);
        // Digits with at most one decimal separator (only where the format has decimals) and a sign
        // in front where negative numbers are allowed.
        var ziffern = 0;
        var trenner = 0;
        for (var i = 0; i < rein.length; i++) {
            var zeichen = rein.charAt(i);
            if (zeichen >= "0" && zeichen <= "9")
                ziffern++;
            else if ((zeichen === "," || zeichen === ".") && feld.stellen > 0 && trenner === 0)
                trenner++;
            else if (zeichen !== "-" || i !== 0 || feld.minimum >= 0)
                return NaN;
        }
        if (ziffern === 0)
            return NaN;
        return parseFloat(rein.replace(",", "."));
    }

    function begrenzt(zahl: real): real {
        return Math.min(feld.maximum, Math.max(feld.minimum, zahl));
    }

    function anzeigen() {
        textfeld.text = feld.wert === undefined || feld.wert === null ? "" : feld.formatieren(feld.wert);
    }

    function schreiten(richtung: int) {
        var basis = feld.wert === undefined || feld.wert === null ? feld.minimum - richtung * feld.schritt
                                                                     : feld.wert;
        var faktor = Math.pow(10, feld.stellen);
        var neu = feld.begrenzt(Math.round((basis + richtung * feld.schritt) * faktor) / faktor);
        feld.geaendert(neu);
        feld.anzeigen();
    }

    spacing: 2
    onWertChanged: {
        if (!textfeld.activeFocus)
            anzeigen();
    }
    Component.onCompleted: anzeigen()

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
            if (feld.ohneEinheit(textfeld.text) === "") {
                feld.geaendert(undefined);
                return;
            }
            var zahl = feld.lesen(textfeld.text);
            if (!isNaN(zahl))
                feld.geaendert(feld.begrenzt(zahl));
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
