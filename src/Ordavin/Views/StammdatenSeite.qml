pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page "Stammdaten": the practice's practitioners, recipients, text blocks, favourites and print
// layouts, one tab each, under a header with the reload button and an optional notice.
Item {
    id: seite

    required property StammdatenSeiteViewModel vm

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
            klassen: "kopf"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Column {
                    spacing: 2
                    Layout.fillWidth: true

                    OText {
                        objectName: "seitentitel"
                        text: seite.vm.titel
                        klassen: "seitentitel"
                    }

                    OText {
                        objectName: "untertitel"
                        text: seite.vm.untertitel
                        klassen: "leise"
                    }
                }

                OButton {
                    objectName: "neuLaden"
                    klassen: "flach"
                    symbol: "fa-arrows-rotate"
                    enabled: seite.vm.aktualisierenCommand.canExecute
                    Layout.alignment: Qt.AlignVCenter
                    ToolTip.visible: hovered
                    ToolTip.text: "Neu laden"
                    ToolTip.delay: 400
                    onClicked: seite.vm.aktualisierenCommand.execute()
                }
            }
        }

        OKasten {
            objectName: "warnung"
            klassen: "warnung"
            visible: seite.vm.hatMeldung
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.rightMargin: 20

            OText {
                objectName: "meldung"
                text: seite.vm.meldung
                color: Farben.gelbBrush
                wrapMode: Text.Wrap
                anchors.left: parent.left
                anchors.right: parent.right
            }
        }

        OKarte {
            objectName: "karte"
            leftPadding: 4
            topPadding: 8
            rightPadding: 4
            bottomPadding: 4
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20

            OSeitenreiter {
                id: reiter

                objectName: "reiter"
                anchors.fill: parent
                titel: ["Behandler", "Empfänger", "Textbausteine", "Favoriten", "Druckvorlagen"]
                namen: ["BehandlerReiter", "EmpfaengerReiter", "TextbausteineReiter", "FavoritenReiter",
                    "DruckvorlagenReiter"]

                StammdatenReiter {
                    objectName: "behandler"
                    neuBefehl: seite.vm.behandlerNeuCommand
                    neuText: "Behandler anlegen"
                    neuName: "BehandlerNeu"
                    erklaerung: "Name und Praxis stehen oben auf dem Rezept; über sein E-Mail-Konto gehen Rezepte an die Apotheke."
                    leerSymbol: "fa-user-doctor"
                    leerText: "Noch kein Behandler. Ohne Behandler lässt sich kein Rezept speichern."
                    leer: seite.vm.keineBehandler

                    Repeater {
                        model: seite.vm.behandler

                        BehandlerReihe {
                            vm: seite.vm
                            width: parent ? parent.width : 0
                        }
                    }
                }

                StammdatenReiter {
                    objectName: "empfaenger"
                    neuBefehl: seite.vm.empfaengerNeuCommand
                    neuText: "Empfänger anlegen"
                    neuName: "EmpfaengerNeu"
                    erklaerung: "Meist Apotheken: Sie stehen beim Senden zur Wahl."
                    leerSymbol: "fa-address-book"
                    leerText: "Noch keine Empfänger."
                    leer: seite.vm.keineEmpfaenger

                    Repeater {
                        model: seite.vm.empfaenger

                        EmpfaengerReihe {
                            vm: seite.vm
                            width: parent ? parent.width : 0
                        }
                    }
                }

                StammdatenReiter {
                    objectName: "textbausteine"
                    neuBefehl: seite.vm.textbausteinNeuCommand
                    neuText: "Textbaustein anlegen"
                    neuName: "TextbausteinNeu"
                    erklaerung: "Fertige Sätze für den Einnahmehinweis."
                    leerSymbol: "fa-bookmark"
                    leerText: "Noch keine Textbausteine. Im Rezept lässt sich ein Einnahmehinweis mit dem Lesezeichen merken."
                    leer: seite.vm.keineTextbausteine

                    Repeater {
                        model: seite.vm.textbausteine

                        TextbausteinReihe {
                            vm: seite.vm
                            width: parent ? parent.width : 0
                        }
                    }
                }

                StammdatenReiter {
                    objectName: "favoriten"
                    erklaerung: "Favoriten entstehen im Rezeptfenster mit „Als Favorit speichern“. Aus Sorvenic übernommene Favoriten, deren Zeilen nicht alle in der Bibliothek stehen, sind zum Prüfen markiert."
                    leerSymbol: "fa-star"
                    leerText: "Noch keine Favoriten."
                    leer: seite.vm.keineFavoriten

                    Repeater {
                        model: seite.vm.favoriten

                        FavoritReihe {
                            vm: seite.vm
                            width: parent ? parent.width : 0
                        }
                    }
                }

                StammdatenReiter {
                    objectName: "drucklayouts"
                    neuBefehl: seite.vm.drucklayoutNeuCommand
                    neuText: "Druckvorlage anlegen"
                    neuName: "DrucklayoutNeu"
                    erklaerung: "Papier, Ränder, Kopf, Fuß und Hintergrund des Rezepts – auch mit Logo. Kopf und Fuß lassen sich aus KAVIRON und Verwaltung einfügen."
                    leerSymbol: "fa-file-lines"
                    leerText: "Noch keine Druckvorlage – gedruckt wird mit der festen Standardvorlage A5 wie in Sorvenic."
                    leer: seite.vm.keineDrucklayouts

                    Repeater {
                        model: seite.vm.drucklayouts

                        DrucklayoutReihe {
                            vm: seite.vm
                            width: parent ? parent.width : 0
                        }
                    }
                }
            }
        }
    }
}
