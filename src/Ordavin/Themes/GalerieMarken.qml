import QtQuick
import QtQuick.Layouts
import Ordavin

// The gallery's segment bars, a tool row with its divider, and the chips in every tone.
RowLayout {
    spacing: 10

    OSegmentleiste {
        OSegment {
            text: "Rohdroge"
            checked: true
        }
        OSegment {
            text: "Granulat"
        }
        OSegment {
            text: "Tropfen"
        }
    }

    OSegmentleiste {
        OSegment {
            text: "Einzeln"
        }
    }

    Row {
        spacing: 2

        OButton {
            klassen: "flach klein"
            symbol: "fa-arrow-up"
        }
        Trennstrich {
        }
        OButton {
            klassen: "flach klein"
            symbol: "fa-copy"
        }
    }

    OChip {
        text: "Neutral"
    }
    OChip {
        ton: "gruen"
        text: "Gesendet"
        symbol: "fa-check"
    }
    OChip {
        ton: "gelb"
        text: "Prüfen"
        symbol: "fa-triangle-exclamation"
    }
    OChip {
        ton: "rot"
        text: "Fehler"
        symbol: "fa-circle-xmark"
    }
    OChip {
        ton: "blau"
        text: "Hinweis"
        symbol: "fa-circle-info"
    }
    OChip {
        ton: "marke"
        text: "Altrezept"
        symbol: "fa-clock-rotate-left"
    }
}
