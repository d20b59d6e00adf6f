import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ordavin

// One line of the prescription: the caution mark, the name with its role and the formula it came from,
// the amount, the unit, a note and the remove button. The columns keep their widths whatever the name.
OKasten {
    id: zeile

    required property PositionViewModel eintrag

    // Enter in the amount: the amount is done, and the next search can be typed.
    signal mengeFertig()
    // Tab (+1) or Shift+Tab (-1) in the amount: on to the next line's amount, or back to the one before.
    signal mengeWeiter(int schritt)

    // The keyboard road after a hit was taken: the new line's amount, ready to be typed over.
    function mengeFokussieren() {
        menge.forceActiveFocus(Qt.TabFocusReason);
        menge.selectAll();
    }

    klassen: "positionszeile"

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Item {
            Layout.preferredWidth: 18
            Layout.minimumWidth: 18
            Layout.maximumWidth: 18
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignVCenter

            OSymbol {
                id: cave

                objectName: "cave"
                name: "fa-triangle-exclamation"
                klassen: "klein"
                farbe: Farben.gelbBrush
                visible: zeile.eintrag !== null && zeile.eintrag.warnung
                anchors.centerIn: parent

                HoverHandler {
                    id: caveZeiger
                }

                ToolTip.visible: caveZeiger.hovered
                ToolTip.text: "Cave: Hinweis der Bibliothek beachten"
            }
        }

        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter

            RowLayout {
                spacing: 6
                Layout.fillWidth: true

                OText {
                    objectName: "name"
                    text: zeile.eintrag ? zeile.eintrag.name : ""
                    font.weight: 500
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    // As wide as the name, less where the row has no room for it.
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: 0
                }

                OChip {
                    objectName: "rolle"
                    text: zeile.eintrag ? zeile.eintrag.rolle : ""
                    visible: zeile.eintrag !== null && zeile.eintrag.hatRolle
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 0
                    bottomPadding: 0
                    Layout.alignment: Qt.AlignVCenter
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            OText {
                objectName: "rezeptur"
                text: zeile.eintrag ? "aus " + zeile.eintrag.rezeptur : ""
                klassen: "leise klein"
                visible: zeile.eintrag !== null && zeile.eintrag.ausRezeptur
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        OTextfeld {
            id: menge

            objectName: "menge"
            text: zeile.eintrag ? zeile.eintrag.mengeText : ""
            klassen: zeile.eintrag !== null && zeile.eintrag.mengeFehlerhaft ? "fehler" : ""
            horizontalAlignment: TextInput.AlignRight
            Layout.preferredWidth: 86
            Layout.minimumWidth: 86
            Layout.maximumWidth: 86
            Layout.alignment: Qt.AlignVCenter
            onTextEdited: zeile.eintrag.mengeText = text
            // Reached by keyboard, the amount is typed over rather than added to.
            onActiveFocusChanged: {
                if (menge.activeFocus && menge.focusReason !== Qt.MouseFocusReason)
                    menge.selectAll();
            }
            Keys.onPressed: (taste) => {
                if ((taste.key === Qt.Key_Return || taste.key === Qt.Key_Enter)
                        && taste.modifiers === Qt.NoModifier) {
                    zeile.mengeFertig();
                    taste.accepted = true;
                } else if (taste.key === Qt.Key_Tab && taste.modifiers === Qt.NoModifier) {
                    zeile.mengeWeiter(1);
                    taste.accepted = true;
                } else if (taste.key === Qt.Key_Backtab) {
                    zeile.mengeWeiter(-1);
                    taste.accepted = true;
                }
            }
        }

        OText {
            objectName: "einheit"
            text: zeile.eintrag ? zeile.eintrag.einheit : ""
            elide: Text.ElideRight
            Layout.preferredWidth: 40
            Layout.minimumWidth: 40
            Layout.maximumWidth: 40
            Layout.alignment: Qt.AlignVCenter
        }

        OTextfeld {
            objectName: "hinweis"
            text: zeile.eintrag ? zeile.eintrag.hinweis : ""
            platzhalter: "Hinweis"
            Layout.preferredWidth: 190
            Layout.minimumWidth: 190
            Layout.maximumWidth: 190
            Layout.alignment: Qt.AlignVCenter
            onTextEdited: zeile.eintrag.hinweis = text
        }

        OButton {
            objectName: "entfernen"
            klassen: "flach"
            symbol: "fa-trash-can"
            Accessible.name: "Aus dem Rezept entfernen"
            ToolTip.visible: hovered
            ToolTip.text: "Aus dem Rezept entfernen"
            Layout.alignment: Qt.AlignVCenter
            onClicked: zeile.eintrag.entfernenCommand.execute()
        }
    }
}
