pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ordavin

// A choice box over a list of row objects (an Objektliste as `model`), or over a list of values (a
// list of records, with `rolle` "modelData"). `gewaehlt` is the view model's chosen row; the user's
// choice comes back as `gewaehltWird` for the view to write to the view model, which decides. An item
// template (root OAuswahlEintrag, or an item with a property `eintrag` for values) shows each row in the
// list and the chosen one in the box; while none is chosen the box shows `platzhalter`.
ComboBox {
    id: auswahl

    property var gewaehlt: null
    // Where the model holds each row: "eintrag" of an Objektliste, "modelData" of a list of values.
    property string rolle: "eintrag"
    property Component eintragVorlage: null
    property string platzhalter

    signal gewaehltWird(var eintrag)

    function stellen() {
        const keiner = auswahl.gewaehlt === null || auswahl.gewaehlt === undefined;
        auswahl.currentIndex = keiner ? -1 : auswahl.indexOfValue(auswahl.gewaehlt);
    }

    valueRole: auswahl.rolle
    leftPadding: 12
    implicitWidth: 200
    onGewaehltChanged: stellen()
    onCountChanged: stellen()
    Component.onCompleted: stellen()
    onActivated: (index) => {
        auswahl.gewaehltWird(auswahl.valueAt(index));
        // The view model may keep its choice; the box shows what it holds.
        auswahl.stellen();
    }

    delegate: ItemDelegate {
        id: zeile

        required property var model
        required property int index

        width: auswahl.popup.availableWidth
        highlighted: auswahl.highlightedIndex === index
        leftPadding: 12
        rightPadding: 12

        contentItem: OAuswahlInhalt {
            vorlage: auswahl.eintragVorlage
            eintrag: zeile.model[auswahl.rolle]
        }
    }

    contentItem: OAuswahlInhalt {
        vorlage: auswahl.eintragVorlage
        eintrag: auswahl.gewaehlt
        platzhalter: auswahl.platzhalter
    }
}
