import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The page "Praxis": what every workstation of the practice shares, in five cards between a fixed
// header and a fixed footer with the save button. Only the cards scroll.
Item {
    id: seite

    required property PraxisSeiteViewModel vm

    Fokusfolger {
        bereich: rollbereich
    }

    Component {
        id: behandlerEintrag

        BehandlerWahlEintrag {}
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OKasten {
            objectName: "kopf"
            klassen: "kopf"
            Layout.fillWidth: true

            Column {
                spacing: 2

                OText {
                    objectName: "seitentitel"
                    text: seite.vm ? seite.vm.titel : ""
                    klassen: "seitentitel"
                }

                OText {
                    text: seite.vm ? seite.vm.untertitel : ""
                    klassen: "leise"
                }
            }
        }

        ScrollView {
            id: rollbereich

            objectName: "rollbereich"
            contentWidth: availableWidth
            contentHeight: inhalt.implicitHeight + 40
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: inhalt

                objectName: "inhalt"
                x: 20
                y: 20
                width: Math.max(0, Math.min(760, rollbereich.availableWidth - 40))
                spacing: 16

                OKasten {
                    objectName: "warnung"
                    klassen: "warnung"
                    visible: seite.vm !== null && seite.vm.hatMeldung
                    Layout.fillWidth: true

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        OText {
                            objectName: "meldung"
                            text: seite.vm ? seite.vm.meldung : ""
                            color: Farben.gelbBrush
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        // A page that could not read the stored settings only offers to read them again.
                        OButton {
                            objectName: "erneutLaden"
                            klassen: "knopf"
                            text: "Erneut versuchen"
                            visible: seite.vm !== null && !seite.vm.geladen
                            enabled: seite.vm !== null && seite.vm.erneutLadenCommand.canExecute
                            Layout.alignment: Qt.AlignVCenter
                            onClicked: seite.vm.erneutLadenCommand.execute()
                        }
                    }
                }

                OKarte {
                    enabled: seite.vm !== null && seite.vm.geladen
                    leftPadding: 20
                    topPadding: 20
                    rightPadding: 20
                    bottomPadding: 20
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 6

                        Kartenkopf {
                            symbol: "fa-id-card"
                            text: "Praxis auf dem Ausdruck"
                        }

                        OText {
                            text: "Druckvorlagen setzen diese Angaben ein (wie die Betriebsstätte der KAVIRON) – so lassen sich Vorlagen aus der KAVIRON übernehmen."
                            klassen: "leise"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        // Columns of equal share: every cell asks for the same width and fills, so the
                        // labels' lengths do not tip the balance.
                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 4
                            Layout.fillWidth: true
                            Layout.topMargin: 4

                            OText {
                                text: "Name der Praxis"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OText {
                                text: "Zusatz"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OTextfeld {
                                objectName: "praxisname"
                                text: seite.vm ? seite.vm.praxisname : ""
                                platzhalter: "z. B. Praxis für Chinesische Medizin Dr. Berger"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.praxisname = text
                            }
                            OTextfeld {
                                objectName: "namenszusatz"
                                text: seite.vm ? seite.vm.namenszusatz : ""
                                platzhalter: "z. B. Chinesische Medizin · Akupunktur"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.namenszusatz = text
                            }
                        }

                        GridLayout {
                            columns: 3
                            columnSpacing: 12
                            rowSpacing: 4
                            Layout.fillWidth: true

                            OText {
                                text: "Straße"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OText {
                                text: "PLZ"
                                klassen: "ueberschrift"
                                Layout.preferredWidth: 110
                            }
                            OText {
                                text: "Ort"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OTextfeld {
                                objectName: "strasse"
                                text: seite.vm ? seite.vm.strasse : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.strasse = text
                            }
                            OTextfeld {
                                objectName: "plz"
                                text: seite.vm ? seite.vm.plz : ""
                                Layout.preferredWidth: 110
                                onTextEdited: seite.vm.plz = text
                            }
                            OTextfeld {
                                objectName: "ort"
                                text: seite.vm ? seite.vm.ort : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.ort = text
                            }
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 4
                            Layout.fillWidth: true

                            OText {
                                text: "Telefon"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OText {
                                text: "Fax"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OTextfeld {
                                objectName: "telefon"
                                text: seite.vm ? seite.vm.telefon : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.telefon = text
                            }
                            OTextfeld {
                                objectName: "fax"
                                text: seite.vm ? seite.vm.fax : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.fax = text
                            }
                            OText {
                                text: "E-Mail"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.topMargin: 4
                            }
                            OText {
                                text: "Webseite"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.topMargin: 4
                            }
                            OTextfeld {
                                objectName: "email"
                                text: seite.vm ? seite.vm.email : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.email = text
                            }
                            OTextfeld {
                                objectName: "web"
                                text: seite.vm ? seite.vm.web : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onTextEdited: seite.vm.web = text
                            }
                        }

                        OText {
                            text: "Logo"
                            klassen: "ueberschrift"
                            Layout.topMargin: 4
                        }

                        RowLayout {
                            spacing: 12

                            OKasten {
                                objectName: "logoRahmen"
                                klassen: "blatt"
                                leftPadding: 8
                                topPadding: 8
                                rightPadding: 8
                                bottomPadding: 8
                                visible: seite.vm !== null && seite.vm.hatLogo

                                Item {
                                    implicitWidth: logo.width
                                    implicitHeight: logo.height

                                    // At its own size, or smaller to fit 220 by 64 with the aspect kept.
                                    Bild {
                                        id: logo

                                        objectName: "logo"
                                        bild: seite.vm ? seite.vm.logo : undefined
                                        width: logo.seitenverhaeltnis > 0
                                               ? Math.min(logo.implicitWidth, 220, 64 * logo.seitenverhaeltnis) : 0
                                    }
                                }
                            }

                            OButton {
                                objectName: "logoWaehlen"
                                klassen: "knopf"
                                symbol: "fa-folder-open"
                                text: "Logo wählen …"
                                enabled: seite.vm !== null && seite.vm.logoWaehlenCommand.canExecute
                                Layout.alignment: Qt.AlignVCenter
                                onClicked: seite.vm.logoWaehlenCommand.execute()
                            }

                            OButton {
                                objectName: "logoEntfernen"
                                klassen: "flach"
                                symbol: "fa-trash-can"
                                visible: seite.vm !== null && seite.vm.hatLogo
                                enabled: seite.vm !== null && seite.vm.logoEntfernenCommand.canExecute
                                Layout.alignment: Qt.AlignVCenter
                                ToolTip.visible: hovered
                                ToolTip.text: "Logo entfernen"
                                onClicked: seite.vm.logoEntfernenCommand.execute()
                            }
                        }
                    }
                }

                OKarte {
                    enabled: seite.vm !== null && seite.vm.geladen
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
                            symbol: "fa-file-prescription"
                            text: "Neue Rezepte"
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: 16
                            rowSpacing: 4
                            Layout.fillWidth: true

                            OText {
                                text: "Behandler"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                            OText {
                                text: "Darreichungsform"
                                klassen: "ueberschrift"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }

                            OAuswahl {
                                objectName: "behandlerWahl"
                                model: seite.vm ? seite.vm.behandler : null
                                gewaehlt: seite.vm ? seite.vm.standardBehandler : null
                                eintragVorlage: behandlerEintrag
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                onGewaehltWird: (eintrag) => seite.vm.standardBehandler = eintrag
                            }

                            Item {
                                implicitHeight: formen.implicitHeight
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1

                                OSegmentleiste {
                                    id: formen

                                    anchors.verticalCenter: parent.verticalCenter

                                    OSegment {
                                        objectName: "rohdroge"
                                        text: "Rohdroge"
                                        checked: seite.vm !== null && seite.vm.istRohdroge
                                        onToggled: seite.vm.istRohdroge = checked
                                    }
                                    OSegment {
                                        objectName: "granulat"
                                        text: "Granulat"
                                        checked: seite.vm !== null && seite.vm.istGranulat
                                        onToggled: seite.vm.istGranulat = checked
                                    }
                                    OSegment {
                                        objectName: "tropfen"
                                        text: "Tropfen"
                                        checked: seite.vm !== null && seite.vm.istTropfen
                                        onToggled: seite.vm.istTropfen = checked
                                    }
                                }
                            }
                        }

                        OText {
                            text: "Mit diesen Angaben beginnt jedes neue Rezept; im Rezept lässt sich beides ändern."
                            klassen: "leise klein"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }

                OKarte {
                    enabled: seite.vm !== null && seite.vm.geladen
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
                            checked: seite.vm !== null && seite.vm.befundzeilen
                            Layout.fillWidth: true
                            onToggled: seite.vm.befundzeilen = checked
                        }
                    }
                }

                OKarte {
                    enabled: seite.vm !== null && seite.vm.geladen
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
                            symbol: "fa-file-pdf"
                            text: "PDF der Rezepte ablegen"
                        }

                        OText {
                            text: "Jedes gespeicherte Rezept kommt zusätzlich als PDF in diesen Ordner – am besten ein Ordner auf dem Server, den alle Arbeitsplätze erreichen. Leer lassen, wenn keine PDFs abgelegt werden sollen."
                            klassen: "leise"
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true

                            OTextfeld {
                                objectName: "pdfOrdner"
                                text: seite.vm ? seite.vm.pdfOrdner : ""
                                platzhalter: "z. B. /mnt/praxisserver/Rezepte"
                                Layout.fillWidth: true
                                onTextEdited: seite.vm.pdfOrdner = text
                            }

                            OButton {
                                objectName: "ordnerWaehlen"
                                klassen: "flach"
                                symbol: "fa-folder-open"
                                enabled: seite.vm !== null && seite.vm.ordnerWaehlenCommand.canExecute
                                ToolTip.visible: hovered
                                ToolTip.text: "Ordner wählen"
                                onClicked: seite.vm.ordnerWaehlenCommand.execute()
                            }
                        }

                        OAnkreuzfeld {
                            objectName: "pdfVerweis"
                            text: "Das PDF im Praxissystem zum Patienten legen (Verweis in der Rückmeldung)"
                            checked: seite.vm !== null && seite.vm.pdfVerweis
                            enabled: seite.vm !== null && seite.vm.hatPdfOrdner
                            Layout.fillWidth: true
                            onToggled: seite.vm.pdfVerweis = checked
                        }
                    }
                }

                OKarte {
                    enabled: seite.vm !== null && seite.vm.geladen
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
                            enabled: seite.vm !== null && seite.vm.uebernehmenCommand.canExecute
                            Layout.alignment: Qt.AlignLeft
                            onClicked: seite.vm.uebernehmenCommand.execute()
                        }
                    }
                }
            }
        }

        OKasten {
            objectName: "fuss"
            klassen: "fuss"
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Item {
                    Layout.fillWidth: true
                }

                OText {
                    objectName: "fehler"
                    text: seite.vm ? seite.vm.fehler : ""
                    klassen: "klein"
                    color: Farben.rotBrush
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 460
                    Layout.alignment: Qt.AlignVCenter
                }

                OText {
                    objectName: "erfolg"
                    text: seite.vm ? seite.vm.erfolg : ""
                    klassen: "klein"
                    color: Farben.gruenBrush
                    Layout.alignment: Qt.AlignVCenter
                }

                OButton {
                    objectName: "speichern"
                    klassen: "haupt"
                    symbol: "fa-floppy-disk"
                    text: "Speichern"
                    enabled: seite.vm !== null && seite.vm.speichernCommand.canExecute
                    onClicked: seite.vm.speichernCommand.execute()
                }
            }
        }
    }
}
