import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Ordavin

// A window of the program: the theme's window colours and font, and the Universal style tinted with the
// theme's accent and window colour in the variant in force.
ApplicationWindow {
    id: fenster

    readonly property Stil stil: Stil {
        typ: "Window"
    }

    color: stil.hintergrund
    font: stil.schrift

    Universal.theme: Farben.dunkel ? Universal.Dark : Universal.Light
    Universal.accent: Farben.hauptknopfBrush
    Universal.background: Farben.fensterBrush
    Universal.foreground: stil.vordergrund
}
