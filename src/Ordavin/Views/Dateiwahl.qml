import QtQuick
import QtQuick.Dialogs

// The platform's file picker for opening one file. Saving has the program's own picker (Speicherwahl).
FileDialog {
    objectName: "dateiwahl"

    fileMode: FileDialog.OpenFile
}
