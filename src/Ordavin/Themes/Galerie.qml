import QtQuick
import QtQuick.Layouts
import Ordavin

// Every icon and every styled control on one page, to look at in light and dark.
OFenster {
    id: galerie

    width: 1180
    height: inhalt.implicitHeight + 48
    title: "Galerie"

    ColumnLayout {
        id: inhalt

        x: 24
        y: 24
        width: galerie.width - 48
        spacing: 14

        OText {
            klassen: "seitentitel"
            text: "Galerie"
        }

        OText {
            klassen: "ueberschrift"
            text: "SYMBOLE"
        }

        GalerieSymbole {}

        OText {
            klassen: "ueberschrift"
            text: "KNÖPFE"
        }

        GalerieKnoepfe {}

        OText {
            klassen: "ueberschrift"
            text: "EINGABEN"
        }

        GalerieZahlfelder {}

        GalerieTextfelder {}

        OText {
            klassen: "ueberschrift"
            text: "AUSWAHL UND MARKEN"
        }

        GalerieMarken {}

        GalerieAnkreuzfelder {}

        OText {
            klassen: "ueberschrift"
            text: "TEXTE"
        }

        GalerieTexte {}

        OText {
            klassen: "ueberschrift"
            text: "FLÄCHEN"
        }

        GalerieFlaechen {}

        OText {
            klassen: "ueberschrift"
            text: "AUFKLAPPEN UND FARBEN"
        }

        GalerieAufklappen {}

        OText {
            klassen: "ueberschrift"
            text: "SEITENREITER"
        }

        GalerieReiter {}
    }
}
