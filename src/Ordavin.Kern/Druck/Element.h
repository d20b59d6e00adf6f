#pragma once

#include "Seitenbild.h"
#include "TextStil.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <string>
#include <utility>

namespace Ordavin::Kern::Druck {

/// How much of an element fits into the space offered: all of it, a first part (the rest goes to the
/// next page), or nothing at all.
enum class Passt { Nichts, Teil, Ganz };

struct Mass {
    Passt Art = Passt::Ganz;
    double Breite = 0; // points
    double Hoehe = 0;
    /// For `Nichts`: how much height the smallest piece lacks (points; 0 when unknown), and the name
    /// of the part it belongs to ("Position 3"; empty when it has none), for the user's message.
    double Fehlt = 0;
    std::string Teilname{};
};

class Setzkasten;

/// What an element sees of its page while it is laid out.
struct Umgebung {
    int Seite = 1;
    int Seiten = 0; // 0 while the first pass still counts the pages
    TextStil Stil;
    /// The height of the content area of a page (points; 0 where it does not matter): a piece taller
    /// than that is split where the page ends instead of going whole to the next page.
    double Seitenraum = 0;
    /// Where texts are shaped and kept while the document is laid out; without one, each text is shaped
    /// anew each time it is asked.
    Setzkasten* Kasten = nullptr;
};

/// One element of the page-layout model. Lengths are points. `Messen` never changes the element;
/// `Zeichnen` records on the page what `Messen` promised for that space and moves a split element on to
/// its rest; an element drawn to its end starts afresh, which is how header and footer repeat.
class Element {
public:
    virtual ~Element() = default;
    virtual Mass Messen(QSizeF raum, const Umgebung& u) const = 0;
    virtual void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) = 0;
};

/// A place for at most one element; empty, it takes no space.
class Behaelter {
public:
    template <class T, class... A> T& Setze(A&&... argumente) {
        auto neu = std::make_unique<T>(std::forward<A>(argumente)...);
        T& ref = *neu;
        kind_ = std::move(neu);
        return ref;
    }
    bool Leer() const { return !kind_; }
    Mass Messen(QSizeF raum, const Umgebung& u) const;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u);

private:
    std::unique_ptr<Element> kind_;
};

/// Millimetres in points.
constexpr double Mm(double mm) {
    return mm * 72.0 / 25.4;
}

} // namespace Ordavin::Kern::Druck
