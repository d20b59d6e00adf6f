import QtQuick
import QtQuick.Layouts
import Ordavin

// One line of the layout designer's structure list: the icon of a row, column or block, its title and,
// when it has one, its text in one quiet line cut with an ellipsis. The indent shows the depth.
Item {
    id: zeile

    required property StrukturEintrag eintrag
    property bool ausgewaehlt
    // Whether the keyboard stands on this line: the list has the focus and this line is chosen.
    property bool fokus

    signal gewaehlt

    readonly property Stil liste: Stil {
        typ: "ListBox"
        klassen: "liste"
    }
    readonly property Stil stil: Stil {
        typ: "ListBoxItem"
        umgebung: zeile.liste
        zeiger: maus.containsMouse
        ausgewaehlt: zeile.ausgewaehlt
    }

    objectName: "zeile " + eintrag.titel
    // The designer's list sets its own item padding of 10,5 in place of the theme's.
    implicitHeight: inhalt.implicitHeight + 10 + stil.aussenabstand.oben + stil.aussenabstand.unten

    Flaeche {
        farbe: zeile.stil.hintergrund
        ecken: zeile.stil.eckenradius
        anchors.fill: parent
        anchors.topMargin: zeile.stil.aussenabstand.oben
        anchors.bottomMargin: zeile.stil.aussenabstand.unten
    }

    Rectangle {
        objectName: "fokusrahmen"
        visible: zeile.fokus
        color: "transparent"
        border.color: Farben.hauptknopfBrush
        border.width: 2
        radius: zeile.stil.eckenradius.obenLinks + 1
        anchors.fill: parent
        anchors.topMargin: zeile.stil.aussenabstand.oben - 1
        anchors.bottomMargin: zeile.stil.aussenabstand.unten - 1
    }

    MouseArea {
        id: maus

        hoverEnabled: true
        anchors.fill: parent
        onClicked: zeile.gewaehlt()
    }

    RowLayout {
        id: inhalt

        spacing: 8
        x: 10 + zeile.eintrag.einzug
        width: zeile.width - 20 - zeile.eintrag.einzug
        anchors.verticalCenter: parent.verticalCenter

        OSymbol {
            name: zeile.eintrag.symbol
            klassen: "klein"
            umgebung: zeile.stil
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
        }

        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true

            OText {
                text: zeile.eintrag.titel
                umgebung: zeile.stil
                font.weight: Font.Medium
                Layout.fillWidth: true
            }

            OText {
                objectName: "zeilentext"
                text: zeile.eintrag.text
                klassen: "leise klein"
                umgebung: zeile.stil
                visible: zeile.eintrag.hatText
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                Layout.fillWidth: true
            }
        }
    }
}
