pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ordavin

// A choice box over a list of row objects (an Objektliste as `model`). `gewaehlt` is the view model's chosen row; the user's
// choice comes back as `gewaehltWird` for the view to write to the view model, which decides. An item
// template (root OAuswahlEintrag) shows each row in the list and the chosen one in the box; while none
// is chosen the box shows `platzhalter`.
ComboBox {
    id: auswahl

    property QtObject gewaehlt: null
    property Component eintragVorlage: null
    property string platzhalter

    signal gewaehltWird(QtObject eintrag)

    function stellen() {
        auswahl.currentIndex = auswahl.gewaehlt ? auswahl.indexOfValue(auswahl.gewaehlt) : -1;
    }

    valueRole: "eintrag"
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

        required property QtObject eintrag
        required property int index

        width: auswahl.popup.availableWidth
        highlighted: auswahl.highlightedIndex === index
        leftPadding: 12
        rightPadding: 12

        contentItem: OAuswahlInhalt {
            vorlage: auswahl.eintragVorlage
            eintrag: zeile.eintrag
        }
    }

    contentItem: OAuswahlInhalt {
        vorlage: auswahl.eintragVorlage
        eintrag: auswahl.gewaehlt
        platzhalter: auswahl.platzhalter
    }
}
