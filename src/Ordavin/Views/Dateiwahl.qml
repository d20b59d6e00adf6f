pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Ordavin

// The program's own picker, for desktops without a file-chooser portal: for saving a file ("speichern"),
// opening one ("oeffnen") or choosing a folder ("ordner"). It shows the folder's subfolders and, but for
// folders, its matching files with size and date; the field below takes a name or a whole path. Enter in
// the field takes what it says, Escape cancels; in the list Enter opens a folder or takes the file, and
// Backspace goes one folder up (in the empty field too); Down in the field goes into the list. The
// result is the folder and the text as typed; the caller makes the path of them and says what is wrong.
OFenster {
    id: fenster

    required property string titel
    required property url ordner
    property string modus: "speichern"
    property string vorschlag
    property string filter
    property var muster: ["*"]
    // { "ordner": local folder, "name": the typed text }, or null.
    property var ergebnis: null

    readonly property bool ordnerwahl: fenster.modus === "ordner"

    // Saving and opening need a name; a folder choice without one takes the folder shown.
    function annehmen() {
        const name = feld.text.trim();
        if (name === "" && !fenster.ordnerwahl)
            return;
        fenster.ergebnis = { "ordner": inhalt.lokal(ordnerliste.folder), "name": name };
        fenster.close();
    }

    function oeffnen(ziel: url) {
        ordnerliste.folder = ziel;
        eintraege.currentIndex = -1;
        if (fenster.modus !== "speichern")
            feld.text = "";
    }

    function hoeher() {
        if (inhalt.lokal(ordnerliste.folder) !== "/")
            fenster.oeffnen(ordnerliste.parentFolder);
    }

    title: titel
    flags: Qt.Dialog
    width: 680
    height: 500
    minimumWidth: 460
    minimumHeight: 340

    Shortcut {
        sequence: "Escape"
        onActivated: fenster.close()
    }

    FolderListModel {
        id: ordnerliste

        folder: fenster.ordner
        nameFilters: fenster.muster
        showFiles: !fenster.ordnerwahl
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
                onClicked: fenster.hoeher()
                Keys.onReturnPressed: fenster.hoeher()
                Keys.onEnterPressed: fenster.hoeher()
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

                function waehlen() {
                    if (eintraege.currentIndex < 0) {
                        fenster.annehmen();
                        return;
                    }
                    if (ordnerliste.isFolder(eintraege.currentIndex)) {
                        fenster.oeffnen(ordnerliste.get(eintraege.currentIndex, "fileUrl"));
                    } else {
                        feld.text = ordnerliste.get(eintraege.currentIndex, "fileName");
                        fenster.annehmen();
                    }
                }

                objectName: "liste"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: ordnerliste
                currentIndex: -1
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Listenzeile {
                    id: zeile

                    required property int index
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir
                    required property double fileSize
                    required property date fileModified

                    width: eintraege.width
                    ausgewaehlt: eintraege.currentIndex === zeile.index
                    fokus: eintraege.currentIndex === zeile.index && eintraege.activeFocus
                    onGewaehlt: {
                        eintraege.currentIndex = zeile.index;
                        eintraege.forceActiveFocus();
                    }

                    RowLayout {
                        width: zeile.width - 24
                        spacing: 12

                        OText {
                            text: zeile.fileIsDir ? zeile.fileName + "/" : zeile.fileName
                            umgebung: zeile.stil
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }

                        OText {
                            objectName: "groesse"
                            text: zeile.fileIsDir ? "" : Dateiangaben.groesse(zeile.fileSize)
                            umgebung: zeile.stil
                            horizontalAlignment: Text.AlignRight
                            Layout.preferredWidth: 80
                        }

                        OText {
                            objectName: "geaendert"
                            text: Dateiangaben.geaendert(zeile.fileModified)
                            umgebung: zeile.stil
                            Layout.preferredWidth: 120
                        }
                    }

                    TapHandler {
                        onDoubleTapped: {
                            eintraege.currentIndex = zeile.index;
                            eintraege.waehlen();
                        }
                    }
                }

                Keys.onReturnPressed: eintraege.waehlen()
                Keys.onEnterPressed: eintraege.waehlen()
                Keys.onPressed: ereignis => {
                    if (ereignis.key === Qt.Key_Backspace) {
                        fenster.hoeher();
                        ereignis.accepted = true;
                    }
                }

                // A file chosen in the list stands in the field; a folder is opened, not taken.
                onCurrentIndexChanged: {
                    if (eintraege.currentIndex >= 0 && !ordnerliste.isFolder(eintraege.currentIndex))
                        feld.text = ordnerliste.get(eintraege.currentIndex, "fileName");
                }

                OText {
                    anchors.centerIn: parent
                    visible: ordnerliste.count === 0 && ordnerliste.status === FolderListModel.Ready
                    klassen: "leise"
                    text: fenster.ordnerwahl ? "Dieser Ordner hat keine Unterordner." : "Dieser Ordner ist leer."
                }
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            Layout.fillWidth: true

            OText {
                text: fenster.ordnerwahl ? "Ordner:" : "Dateiname:"
            }

            OTextfeld {
                id: feld

                objectName: "dateiname"
                text: fenster.vorschlag
                Layout.fillWidth: true
                Keys.onReturnPressed: fenster.annehmen()
                Keys.onEnterPressed: fenster.annehmen()
                Keys.onDownPressed: {
                    eintraege.forceActiveFocus();
                    if (eintraege.currentIndex < 0 && eintraege.count > 0)
                        eintraege.currentIndex = 0;
                }
                Keys.onPressed: ereignis => {
                    if (ereignis.key === Qt.Key_Backspace && feld.text === "") {
                        fenster.hoeher();
                        ereignis.accepted = true;
                    }
                }
            }

            OText {
                text: "Dateityp:"
                visible: fenster.filter !== "" && !fenster.ordnerwahl
            }

            OText {
                objectName: "dateityp"
                text: fenster.filter
                visible: fenster.filter !== "" && !fenster.ordnerwahl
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
                Keys.onReturnPressed: fenster.close()
                Keys.onEnterPressed: fenster.close()
            }

            OButton {
                objectName: fenster.modus === "speichern" ? "speichern" : "oeffnen"
                klassen: "haupt"
                text: fenster.modus === "speichern" ? "Speichern" : fenster.ordnerwahl ? "Ordner wählen" : "Öffnen"
                enabled: fenster.ordnerwahl || feld.text.trim() !== ""
                onClicked: fenster.annehmen()
                Keys.onReturnPressed: fenster.annehmen()
                Keys.onEnterPressed: fenster.annehmen()
            }
        }
    }

    Component.onCompleted: {
        feld.forceActiveFocus();
        // The base name selected: typing replaces it and keeps the extension.
        feld.select(0, feld.text.lastIndexOf(".") > 0 ? feld.text.lastIndexOf(".") : feld.text.length);
    }
}
