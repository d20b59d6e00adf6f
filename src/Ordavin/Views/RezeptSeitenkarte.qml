pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// Earlier prescriptions, favourites and the article last looked at.
OKarte {
    id: seitenkarte

    required property RezeptViewModel vm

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
                text: seitenkarte.vm !== null && seitenkarte.vm.hatDatenbankmeldung
                      ? "Die früheren Rezepte ließen sich nicht laden."
                      : "Für diesen Patienten gibt es noch keine Rezepte."
                textklassen: "leise klein"
                visible: seitenkarte.vm !== null && seitenkarte.vm.keineFrueheren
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
                model: seitenkarte.vm ? seitenkarte.vm.fruehere : null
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
                visible: seitenkarte.vm !== null && seitenkarte.vm.keineFavoriten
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
                model: seitenkarte.vm ? seitenkarte.vm.favoriten : null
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
                visible: seitenkarte.vm !== null && seitenkarte.vm.artikel === null
                anchors.centerIn: parent
            }

            Artikelansicht {
                objectName: "artikel"
                artikel: seitenkarte.vm ? seitenkarte.vm.artikel : null
                visible: artikel !== null
                anchors.fill: parent
            }
        }
    }
}
