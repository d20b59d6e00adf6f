import QtQuick
import Ordavin

// One standard dose of the article shown: "Granulat: 2,5 g".
OText {
    required property DosisEintrag eintrag

    text: eintrag ? eintrag.form + ": " + eintrag.menge + " " + eintrag.einheit : ""
    wrapMode: Text.Wrap
}
