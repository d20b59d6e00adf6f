import QtQuick
import Ordavin

// The item templates of the editor's choice boxes: the practitioner and the text block. They live apart
// from the editor's panels, whose own components are bound to them, so that the choice boxes may create
// them.
QtObject {
    readonly property Component behandler: Component {
        BehandlerEintrag {}
    }
    readonly property Component textbaustein: Component {
        TextbausteinEintrag {}
    }
}
