import QtQuick
import Ordavin

// One line of the editor's hint card, in the theme's blue.
OText {
    required property string modelData

    text: modelData
    color: Farben.blauBrush
    wrapMode: Text.Wrap
    topPadding: 1
    bottomPadding: 1
}
