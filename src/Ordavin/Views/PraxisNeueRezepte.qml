import QtQuick
import QtQuick.Layouts
import Ordavin

// The card "Neue Rezepte": the practitioner and the dosage form every new prescription starts with.
OKarte {
    id: karte

    required property PraxisSeiteViewModel vm

    enabled: karte.vm !== null && karte.vm.geladen
    leftPadding: 20
    topPadding: 20
    rightPadding: 20
    bottomPadding: 20
    Layout.fillWidth: true

    Component {
        id: behandlerEintrag

        BehandlerWahlEintrag {}
    }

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
                model: karte.vm ? karte.vm.behandler : null
                gewaehlt: karte.vm ? karte.vm.standardBehandler : null
                eintragVorlage: behandlerEintrag
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onGewaehltWird: (eintrag) => karte.vm.standardBehandler = eintrag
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
                        checked: karte.vm !== null && karte.vm.istRohdroge
                        onToggled: karte.vm.istRohdroge = checked
                    }
                    OSegment {
                        objectName: "granulat"
                        text: "Granulat"
                        checked: karte.vm !== null && karte.vm.istGranulat
                        onToggled: karte.vm.istGranulat = checked
                    }
                    OSegment {
                        objectName: "tropfen"
                        text: "Tropfen"
                        checked: karte.vm !== null && karte.vm.istTropfen
                        onToggled: karte.vm.istTropfen = checked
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
