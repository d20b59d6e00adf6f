import QtQuick
import QtQuick.Dialogs

// The platform's folder picker.
FolderDialog {
    objectName: "ordnerwahl"
}
