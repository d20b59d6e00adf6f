import QtQuick
import QtQuick.Dialogs

// The platform's file picker for opening or saving one file.
FileDialog {
    objectName: "dateiwahl"

    property bool speichern: false

    fileMode: speichern ? FileDialog.SaveFile : FileDialog.OpenFile
}
