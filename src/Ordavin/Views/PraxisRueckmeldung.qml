import QtQuick
import QtQuick.Layouts
import Ordavin

// The card "Rückmeldung an das Praxissystem": what the report to the practice system carries.
OKarte {
    id: karte

    required property PraxisSeiteViewModel vm

    enabled: karte.vm !== null && karte.vm.geladen
    leftPadding: 20
    topPadding: 20
    rightPadding: 20
    bottomPadding: 20
    Layout.fillWidth: true

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Kartenkopf {
            symbol: "fa-file-import"
            text: "Rückmeldung an das Praxissystem"
        }

        OText {
            text: "Nach dem Speichern meldet Ordavin das Rezept zurück (GDT 6310), damit es in der Karteikarte steht und sich von dort wieder öffnen lässt."
            klassen: "leise"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        OAnkreuzfeld {
            objectName: "befundzeilen"
            text: "Den Text des Rezepts mitschicken (erscheint im Praxissystem als Befund)"
            checked: karte.vm !== null && karte.vm.befundzeilen
            Layout.fillWidth: true
            onToggled: karte.vm.befundzeilen = checked
        }
    }
}
