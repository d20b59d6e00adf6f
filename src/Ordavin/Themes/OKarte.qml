import Ordavin

// A card: a raised white area with a frame and the theme's card shadow.
OKasten {
    klassen: "karte"
}
