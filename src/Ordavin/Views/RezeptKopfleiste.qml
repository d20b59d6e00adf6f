pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The editor's header: the document, the patient, the practitioner and the dosage form.
OKasten {
    id: kopf

    required property RezeptViewModel vm

    klassen: "kopf"
    Layout.fillWidth: true

    RezeptEintraege {
        id: eintraege
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 20

        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter

            OText {
                objectName: "dokumentzeile"
                text: kopf.vm ? kopf.vm.art + " · " + kopf.vm.datumText : ""
                klassen: "ueberschrift"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            OText {
                objectName: "patientName"
                text: kopf.vm ? kopf.vm.patientName : ""
                klassen: "titel"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            OText {
                objectName: "patientZeile"
                text: kopf.vm ? kopf.vm.patientZeile : ""
                klassen: "leise klein"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 16
            // What a running save stores is fixed until it ends.
            enabled: kopf.vm !== null && !kopf.vm.speichert
            Layout.alignment: Qt.AlignVCenter

            Column {
                spacing: 4
                Layout.alignment: Qt.AlignVCenter

                OText {
                    text: "Behandler"
                    klassen: "ueberschrift"
                }

                Row {
                    objectName: "behandlerzeile"
                    spacing: 4
                    visible: kopf.vm !== null && !kopf.vm.ohneBehandler

                    OAuswahl {
                        id: behandlerwahl

                        objectName: "behandlerWahl"
                        width: 250
                        model: kopf.vm ? kopf.vm.behandler : null
                        gewaehlt: kopf.vm ? kopf.vm.ausgewaehlterBehandler : null
                        platzhalter: "Behandler wählen"
                        enabled: kopf.vm !== null && kopf.vm.kannBearbeiten
                        eintragVorlage: eintraege.behandler
                        onGewaehltWird: (eintrag) => kopf.vm.ausgewaehlterBehandler = eintrag
                    }

                    OButton {
                        objectName: "behandlerBearbeiten"
                        klassen: "flach"
                        symbol: "fa-pen-to-square"
                        height: behandlerwahl.height
                        enabled: kopf.vm !== null && kopf.vm.ausgewaehlterBehandler !== null
                                 && kopf.vm.behandlerBearbeitenCommand.canExecute
                        Accessible.name: "Behandler bearbeiten"
                        ToolTip.visible: hovered
                        ToolTip.text: "Behandler bearbeiten: Praxis auf dem Rezept, E-Mail-Konto"
                        onClicked: kopf.vm.behandlerBearbeitenCommand.execute()
                    }
                }

                OButton {
                    objectName: "behandlerAnlegen"
                    klassen: "knopf"
                    symbol: "fa-user-doctor"
                    text: "Behandler anlegen"
                    visible: kopf.vm !== null && kopf.vm.ohneBehandler
                    enabled: kopf.vm !== null && kopf.vm.behandlerAnlegenCommand.canExecute
                    onClicked: kopf.vm.behandlerAnlegenCommand.execute()
                }
            }

            Column {
                spacing: 4
                Layout.alignment: Qt.AlignVCenter

                OText {
                    text: "Darreichungsform"
                    klassen: "ueberschrift"
                }

                OSegmentleiste {
                    objectName: "darreichungsform"
                    enabled: kopf.vm !== null && kopf.vm.kannBearbeiten

                    OSegment {
                        objectName: "rohdroge"
                        text: "Rohdroge"
                        checked: kopf.vm !== null && kopf.vm.istRohdroge
                        onToggled: kopf.vm.istRohdroge = checked
                    }
                    OSegment {
                        objectName: "granulat"
                        text: "Granulat"
                        checked: kopf.vm !== null && kopf.vm.istGranulat
                        onToggled: kopf.vm.istGranulat = checked
                    }
                    OSegment {
                        objectName: "tropfen"
                        text: "Tropfen"
                        checked: kopf.vm !== null && kopf.vm.istTropfen
                        onToggled: kopf.vm.istTropfen = checked
                    }
                }
            }
        }
    }
}
