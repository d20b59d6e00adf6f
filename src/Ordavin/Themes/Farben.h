/*
 * Declares the colour roles, the shape of a palette row and the theme object that QML binds to.
 * Each colour property's getter passes its role and the current variant to a static lookup, so no
 * colour is stored in the object. The properties share one change signal, so a single switch of
 * the variant refreshes them all. C++ code can ask the static functions for either variant without
 * touching the one in force.
 */
#pragma once

#include "Schatten.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <string_view>

class QQmlEngine;
class QJSEngine;

namespace Ordavin::Themes {

/// The colour roles of the user interface, in the order of the colour table.
enum class Farbschluessel {
    // The values count up from 0 without gaps and serve as table indexes, so a role inserted among
    // them shifts the later ones, and its row must go in at the same place.
    FensterBrush,
    KarteBrush,
    RandBrush,
    RandLeichtBrush,
    // The three inks go from strong to faint contrast with the ground: near black to grey in
    // light, near white to grey in dark.
    TinteBrush,
    Tinte2Brush,
    Tinte3Brush,
    // The same orange in both variants; the text role after it is darker in light and lighter in
    // dark, to stand out from the ground.
    MarkeBrush,
    MarkeTextBrush,
    MarkeFlaecheBrush,
    MarkeFlaecheStarkBrush,
    // In light this equals MarkeTextBrush, in dark MarkeBrush.
    HauptknopfBrush,
    // Hovering darkens the button in light and lightens it in dark; pressing darkens it in both.
    HauptknopfHoverBrush,
    HauptknopfGedruecktBrush,
    // White on the dark orange of the light variant, dark ink on the bright orange of the dark
    // one.
    HauptknopfTextBrush,
    KnopfBrush,
    KnopfHoverBrush,
    // From here on the roles come in pairs: a strong colour and the faint surface that goes with
    // it, pale in light and deep in dark.
    GruenBrush,
    GruenFlaecheBrush,
    GelbBrush,
    GelbFlaecheBrush,
    RotBrush,
    RotFlaecheBrush,
    BlauBrush,
    BlauFlaecheBrush,
};

/// One role with its colour in the light and in the dark variant (#AARRGGBB).
struct Farbeintrag {
    // Must equal the row's index in the table.
    Farbschluessel schluessel;
    // A view, not a copy: the text must outlive the row, as the table's literals do.
    std::string_view name;
    QRgb hell;
    QRgb dunkel;
};

/// The colour theme: every role's colour in the variant in force, for QML one singleton for the whole
/// program. All bindings to its colours follow a switch of the variant.
class Farben : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dunkel READ dunkel NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor fensterBrush READ fensterBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor karteBrush READ karteBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor randBrush READ randBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor randLeichtBrush READ randLeichtBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor tinteBrush READ tinteBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor tinte2Brush READ tinte2Brush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor tinte3Brush READ tinte3Brush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor markeBrush READ markeBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor markeTextBrush READ markeTextBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor markeFlaecheBrush READ markeFlaecheBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor markeFlaecheStarkBrush READ markeFlaecheStarkBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor hauptknopfBrush READ hauptknopfBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor hauptknopfHoverBrush READ hauptknopfHoverBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor hauptknopfGedruecktBrush READ hauptknopfGedruecktBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor hauptknopfTextBrush READ hauptknopfTextBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor knopfBrush READ knopfBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor knopfHoverBrush READ knopfHoverBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor gruenBrush READ gruenBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor gruenFlaecheBrush READ gruenFlaecheBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor gelbBrush READ gelbBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor gelbFlaecheBrush READ gelbFlaecheBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor rotBrush READ rotBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor rotFlaecheBrush READ rotFlaecheBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor blauBrush READ blauBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(QColor blauFlaecheBrush READ blauFlaecheBrush NOTIFY varianteGeaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Schatten schattenKarte READ schattenKarte NOTIFY varianteGeaendert FINAL)

public:
    static const std::array<Farbeintrag, 25>& tabelle();
    // Gives the colour of either variant, whichever is in force. The key must be one of the
    // enumeration's values, as it indexes the table directly.
    static QColor farbe(Farbschluessel schluessel, bool dunkel);
    static Schatten schattenKarte(bool dunkel);

    /// The one theme of the program; every QML engine shares it.
    static Farben& instanz();
    // Called by the QML engine for its singleton; hands out instanz() and leaves its ownership
    // with C++.
    static Farben* create(QQmlEngine*, QJSEngine*);

    bool dunkel() const { return m_dunkel; }
    /// Switches the variant; every colour binding follows.
    void setDunkel(bool dunkel);

    // The brush getters below all come through here, so they read m_dunkel anew each time.
    QColor farbe(Farbschluessel schluessel) const { return farbe(schluessel, m_dunkel); }
    Schatten schattenKarte() const { return schattenKarte(m_dunkel); }

    QColor fensterBrush() const { return farbe(Farbschluessel::FensterBrush); }
    QColor karteBrush() const { return farbe(Farbschluessel::KarteBrush); }
    QColor randBrush() const { return farbe(Farbschluessel::RandBrush); }
    QColor randLeichtBrush() const { return farbe(Farbschluessel::RandLeichtBrush); }
    QColor tinteBrush() const { return farbe(Farbschluessel::TinteBrush); }
    QColor tinte2Brush() const { return farbe(Farbschluessel::Tinte2Brush); }
    QColor tinte3Brush() const { return farbe(Farbschluessel::Tinte3Brush); }
    QColor markeBrush() const { return farbe(Farbschluessel::MarkeBrush); }
    QColor markeTextBrush() const { return farbe(Farbschluessel::MarkeTextBrush); }
    QColor markeFlaecheBrush() const { return farbe(Farbschluessel::MarkeFlaecheBrush); }
    QColor markeFlaecheStarkBrush() const { return farbe(Farbschluessel::MarkeFlaecheStarkBrush); }
    QColor hauptknopfBrush() const { return farbe(Farbschluessel::HauptknopfBrush); }
    QColor hauptknopfHoverBrush() const { return farbe(Farbschluessel::HauptknopfHoverBrush); }
    QColor hauptknopfGedruecktBrush() const { return farbe(Farbschluessel::HauptknopfGedruecktBrush); }
    QColor hauptknopfTextBrush() const { return farbe(Farbschluessel::HauptknopfTextBrush); }
    QColor knopfBrush() const { return farbe(Farbschluessel::KnopfBrush); }
    QColor knopfHoverBrush() const { return farbe(Farbschluessel::KnopfHoverBrush); }
    QColor gruenBrush() const { return farbe(Farbschluessel::GruenBrush); }
    QColor gruenFlaecheBrush() const { return farbe(Farbschluessel::GruenFlaecheBrush); }
    QColor gelbBrush() const { return farbe(Farbschluessel::GelbBrush); }
    QColor gelbFlaecheBrush() const { return farbe(Farbschluessel::GelbFlaecheBrush); }
    QColor rotBrush() const { return farbe(Farbschluessel::RotBrush); }
    QColor rotFlaecheBrush() const { return farbe(Farbschluessel::RotFlaecheBrush); }
    QColor blauBrush() const { return farbe(Farbschluessel::BlauBrush); }
    QColor blauFlaecheBrush() const { return farbe(Farbschluessel::BlauFlaecheBrush); }

signals:
    void varianteGeaendert();

private:
    // Private, so that the QML engine can't build a theme of its own and has to go through
    // create().
    Farben() = default;

    // Light until setDunkel changes it.
    bool m_dunkel = false;
};

} // namespace Ordavin::Themes
