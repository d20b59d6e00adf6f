import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The card "Praxis auf dem Ausdruck": name, address, contact and logo that print layouts fill in.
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
                text: karte.vm ? karte.vm.praxisname : ""
                platzhalter: "z. B. Praxis für Chinesische Medizin Dr. Berger"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.praxisname = text
            }
            OTextfeld {
                objectName: "namenszusatz"
                text: karte.vm ? karte.vm.namenszusatz : ""
                platzhalter: "z. B. Chinesische Medizin · Akupunktur"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.namenszusatz = text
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
                text: karte.vm ? karte.vm.strasse : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.strasse = text
            }
            OTextfeld {
                objectName: "plz"
                text: karte.vm ? karte.vm.plz : ""
                Layout.preferredWidth: 110
                onTextEdited: karte.vm.plz = text
            }
            OTextfeld {
                objectName: "ort"
                text: karte.vm ? karte.vm.ort : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.ort = text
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
                text: karte.vm ? karte.vm.telefon : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.telefon = text
            }
            OTextfeld {
                objectName: "fax"
                text: karte.vm ? karte.vm.fax : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.fax = text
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
                text: karte.vm ? karte.vm.email : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.email = text
            }
            OTextfeld {
                objectName: "web"
                text: karte.vm ? karte.vm.web : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onTextEdited: karte.vm.web = text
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
                visible: karte.vm !== null && karte.vm.hatLogo

                Item {
                    implicitWidth: logo.width
                    implicitHeight: logo.height

                    // At its own size, or smaller to fit 220 by 64 with the aspect kept.
                    Bild {
                        id: logo

                        objectName: "logo"
                        bild: karte.vm ? karte.vm.logo : undefined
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
                enabled: karte.vm !== null && karte.vm.logoWaehlenCommand.canExecute
                Layout.alignment: Qt.AlignVCenter
                onClicked: karte.vm.logoWaehlenCommand.execute()
            }

            OButton {
                objectName: "logoEntfernen"
                klassen: "flach"
                symbol: "fa-trash-can"
                visible: karte.vm !== null && karte.vm.hatLogo
                enabled: karte.vm !== null && karte.vm.logoEntfernenCommand.canExecute
                Layout.alignment: Qt.AlignVCenter
                ToolTip.visible: hovered
                ToolTip.text: "Logo entfernen"
                onClicked: karte.vm.logoEntfernenCommand.execute()
            }
        }
    }
}
