pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Ordavin

// The program's own picker for saving a file, for desktops without a file-chooser portal: the folder's
// subfolders and matching files, the file name (proposed, base name selected), the file type. Enter saves,
// Escape cancels; Enter on a folder of the list opens it, Backspace there goes one folder up. The result is
// the folder and the name as typed; the caller makes the path of them.
OFenster {
    id: fenster

    required property string titel
    required property url ordner
    property string vorschlag
    property string filter
    property var muster: ["*"]
    // { "ordner": local folder, "name": the typed name }, or null.
    property var ergebnis: null

    function speichern() {
        const name = feld.text.trim();
        if (name === "")
            return;
        fenster.ergebnis = { "ordner": inhalt.lokal(ordnerliste.folder), "name": name };
        fenster.close();
    }

    function oeffnen(ziel: url) {
        ordnerliste.folder = ziel;
        eintraege.currentIndex = -1;
    }

    title: titel
    flags: Qt.Dialog
    width: 640
    height: 480
    minimumWidth: 420
    minimumHeight: 340

    Shortcut {
        sequence: "Escape"
        onActivated: fenster.close()
    }

    FolderListModel {
        id: ordnerliste

        folder: fenster.ordner
        nameFilters: fenster.muster
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        caseSensitive: false
    }

    ColumnLayout {
        id: inhalt

        function lokal(adresse: url): string {
            const text = String(adresse);
            return decodeURIComponent(text.startsWith("file://") ? text.substring(7) : text);
        }

        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        OText {
            klassen: "titel"
            text: fenster.titel
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            OText {
                objectName: "ordner"
                text: inhalt.lokal(ordnerliste.folder)
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }

            OButton {
                objectName: "hoeher"
                klassen: "knopf klein"
                text: "Eine Ebene höher"
                enabled: inhalt.lokal(ordnerliste.folder) !== "/"
                onClicked: fenster.oeffnen(ordnerliste.parentFolder)
            }
        }

        Rectangle {
            color: "transparent"
            border.color: Farben.randBrush
            radius: 4
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: eintraege

                objectName: "liste"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: ordnerliste
                currentIndex: -1
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Listenzeile {
                    id: zeile

                    required property int index
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir

                    width: eintraege.width
                    ausgewaehlt: eintraege.currentIndex === zeile.index
                    fokus: eintraege.currentIndex === zeile.index && eintraege.activeFocus
                    onGewaehlt: {
                        eintraege.currentIndex = zeile.index;
                        if (!zeile.fileIsDir)
                            feld.text = zeile.fileName;
                    }

                    OText {
                        text: zeile.fileIsDir ? zeile.fileName + "/" : zeile.fileName
                        umgebung: zeile.stil
                        elide: Text.ElideMiddle
                        width: zeile.width - 24
                    }

                    TapHandler {
                        onDoubleTapped: {
                            if (zeile.fileIsDir)
                                fenster.oeffnen(zeile.fileUrl);
                            else
                                fenster.speichern();
                        }
                    }
                }

                Keys.onReturnPressed: eintraege.waehlen()
                Keys.onEnterPressed: eintraege.waehlen()
                Keys.onPressed: ereignis => {
                    if (ereignis.key === Qt.Key_Backspace) {
                        fenster.oeffnen(ordnerliste.parentFolder);
                        ereignis.accepted = true;
                    }
                }

                function waehlen() {
                    if (eintraege.currentIndex < 0) {
                        fenster.speichern();
                        return;
                    }
                    if (ordnerliste.isFolder(eintraege.currentIndex)) {
                        fenster.oeffnen(ordnerliste.get(eintraege.currentIndex, "fileUrl"));
                    } else {
                        feld.text = ordnerliste.get(eintraege.currentIndex, "fileName");
                        fenster.speichern();
                    }
                }

                onCurrentIndexChanged: {
                    if (eintraege.currentIndex >= 0 && !ordnerliste.isFolder(eintraege.currentIndex))
                        feld.text = ordnerliste.get(eintraege.currentIndex, "fileName");
                }

                OText {
                    anchors.centerIn: parent
                    visible: ordnerliste.count === 0 && ordnerliste.status === FolderListModel.Ready
                    klassen: "leise"
                    text: "Dieser Ordner ist leer."
                }
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            Layout.fillWidth: true

            OText {
                text: "Dateiname:"
            }

            OTextfeld {
                id: feld

                objectName: "dateiname"
                text: fenster.vorschlag
                Layout.fillWidth: true
                Keys.onReturnPressed: fenster.speichern()
                Keys.onEnterPressed: fenster.speichern()
            }

            OText {
                text: "Dateityp:"
                visible: fenster.filter !== ""
            }

            OText {
                objectName: "dateityp"
                text: fenster.filter
                visible: fenster.filter !== ""
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6

            OButton {
                objectName: "abbrechen"
                klassen: "knopf"
                text: "Abbrechen"
                onClicked: fenster.close()
            }

            OButton {
                objectName: "speichern"
                klassen: "haupt"
                text: "Speichern"
                enabled: feld.text.trim() !== ""
                onClicked: fenster.speichern()
            }
        }
    }

    Component.onCompleted: {
        feld.forceActiveFocus();
        // The base name selected: typing replaces it and keeps the extension.
        feld.select(0, feld.text.lastIndexOf(".") > 0 ? feld.text.lastIndexOf(".") : feld.text.length);
    }
}
