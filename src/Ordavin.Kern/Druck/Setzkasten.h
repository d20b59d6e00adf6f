#pragma once

#include "Elemente.h"

#include <QFont>
#include <QTextCharFormat>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextLayout;

namespace Ordavin::Kern::Druck {

/// A text laid out in lines at one width.
struct Gesetzt {
    std::shared_ptr<const QTextLayout> Layout;
    /// The text as given; the layout's own has a mark in place of each character no font has.
    QString Text;
    std::vector<double> Oben;  // top of each line
    std::vector<double> Hoehe; // height taken by each line
};

/// The shaped texts and the fonts of one layout of a document. A text block is measured and drawn many
/// times while its page is found (each container asks its content, then draws it); it is shaped once
/// per content, style and width, and texts that look alike share that work. Each output lays its
/// document out with a kasten of its own on its own thread, so nothing here outlives a change of the
/// document, its layout or its fonts, and nothing is shared between threads.
class Setzkasten {
public:
    std::shared_ptr<const Gesetzt> Setzen(const std::vector<Text::Spanne>& spannen, double breite,
                                          const Umgebung& u);
    /// Whether some text showed the total of pages: only then the pages are laid out once more with the
    /// total that the first layout found.
    bool SeitenzahlGefragt() const { return seitenzahlGefragt_; }

private:
    struct Schluessel {
        QString Text;
        std::vector<std::pair<int, TextStil>> Teile; // start in `Text` and style of each span
        TextStil Grund;
        double Breite = 0;
        bool operator==(const Schluessel&) const = default;
    };
    struct Streuung {
        std::size_t operator()(const Schluessel& k) const;
    };
    struct Schnitt {
        TextStil Stil;
        QFont Schrift;
        QTextCharFormat Format;
    };
    const Schnitt& Schrift(const TextStil& stil);

    std::unordered_map<Schluessel, std::shared_ptr<const Gesetzt>, Streuung> gesetzt_;
    std::vector<std::unique_ptr<Schnitt>> schnitte_;
    bool seitenzahlGefragt_ = false;
};

} // namespace Ordavin::Kern::Druck
