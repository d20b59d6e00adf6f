import QtQuick
import Ordavin

// The administration window: the program's start page and what the command line left unused.
OFenster {
    id: fenster

    property string startseite
    property list<string> hinweise

    title: "Ordavin"
    width: 1100
    height: 760

    Column {
        x: 24
        y: 24
        spacing: 8

        OText {
            objectName: "startseite"
            text: fenster.startseite
            klassen: "seitentitel"
        }

        Repeater {
            model: fenster.hinweise

            OText {
                required property string modelData

                text: modelData
                klassen: "leise"
            }
        }
    }
}
