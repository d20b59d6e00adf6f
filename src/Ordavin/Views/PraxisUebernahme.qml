import QtQuick
import QtQuick.Layouts
import Ordavin

// The card "Daten aus Sorvenic übernehmen": starts the take-over of the old database.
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
            symbol: "fa-database"
            text: "Daten aus Sorvenic übernehmen"
        }

        OText {
            text: "Holt Rezepte, Behandler, Empfänger, Textbausteine, Favoriten, Versandverlauf und Notizen aus der Datenbank von Sorvenic. Die alte Datenbank wird nur gelesen. Mehrmals übernehmen schadet nicht: Schon Übernommenes kommt nicht doppelt."
            klassen: "leise"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        OButton {
            objectName: "uebernehmen"
            klassen: "knopf"
            symbol: "fa-file-import"
            text: "Übernahme starten …"
            enabled: karte.vm !== null && karte.vm.uebernehmenCommand.canExecute
            Layout.alignment: Qt.AlignLeft
            onClicked: karte.vm.uebernehmenCommand.execute()
        }
    }
}
