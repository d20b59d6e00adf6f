pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// The library article last looked at, in the editor's side tab: its names, the caution, the standard
// doses and the pack.
ScrollView {
    id: ansicht

    required property ArtikelZeile artikel

    contentWidth: availableWidth
    contentHeight: spalte.implicitHeight + 16
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    ColumnLayout {
        id: spalte

        width: ansicht.availableWidth - 24
        x: 12
        y: 8
        spacing: 10

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            OText {
                objectName: "artikeltitel"
                text: ansicht.artikel ? ansicht.artikel.titel : ""
                klassen: "titel"
                font.pixelSize: 17
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            OText {
                text: ansicht.artikel ? ansicht.artikel.untertitel : ""
                klassen: "leise"
                visible: text !== ""
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        OKasten {
            objectName: "artikelwarnung"
            klassen: "warnung"
            visible: ansicht.artikel !== null && ansicht.artikel.warnung
            Layout.fillWidth: true

            Row {
                spacing: 8

                OSymbol {
                    name: "fa-triangle-exclamation"
                    farbe: Farben.gelbBrush
                }

                OText {
                    objectName: "warnhinweis"
                    text: !ansicht.artikel ? ""
                          : ansicht.artikel.hatWarnhinweis ? ansicht.artikel.warnhinweis
                                                           : "Cave: in der Bibliothek besonders gekennzeichnet."
                    color: Farben.gelbBrush
                    wrapMode: Text.Wrap
                    width: Math.min(280, implicitWidth)
                }
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 12
            rowSpacing: 4
            Layout.fillWidth: true

            OText {
                text: "Pinyin"
                klassen: "leise klein"
            }
            OText {
                objectName: "pinyin"
                text: ansicht.artikel ? ansicht.artikel.pinyin : ""
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            // A name the article does not have takes no row.
            OText {
                text: "Hanzi"
                klassen: "leise klein"
                visible: hanziText.text !== ""
            }
            OText {
                id: hanziText

                objectName: "hanzi"
                text: ansicht.artikel ? ansicht.artikel.hanzi : ""
                wrapMode: Text.Wrap
                visible: text !== ""
                Layout.fillWidth: true
            }

            // A name the article does not have takes no row.
            OText {
                text: "Latein"
                klassen: "leise klein"
                visible: lateinText.text !== ""
            }
            OText {
                id: lateinText

                objectName: "latein"
                text: ansicht.artikel ? ansicht.artikel.latein : ""
                wrapMode: Text.Wrap
                visible: text !== ""
                Layout.fillWidth: true
            }

            // A name the article does not have takes no row.
            OText {
                text: "Deutsch"
                klassen: "leise klein"
                visible: deutschText.text !== ""
            }
            OText {
                id: deutschText

                objectName: "deutsch"
                text: ansicht.artikel ? ansicht.artikel.deutsch : ""
                wrapMode: Text.Wrap
                visible: text !== ""
                Layout.fillWidth: true
            }
        }

        OText {
            objectName: "dosisueberschrift"
            text: "Standarddosis"
            klassen: "ueberschrift"
            visible: ansicht.artikel !== null && ansicht.artikel.dosen.anzahl > 0
        }

        ColumnLayout {
            objectName: "dosen"
            spacing: 2
            Layout.fillWidth: true

            Repeater {
                model: ansicht.artikel ? ansicht.artikel.dosen : null

                DosisZeile {
                    Layout.fillWidth: true
                }
            }
        }

        OText {
            objectName: "packung"
            text: ansicht.artikel ? "Packung: " + ansicht.artikel.packung : ""
            visible: ansicht.artikel !== null && ansicht.artikel.hatPackung
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
