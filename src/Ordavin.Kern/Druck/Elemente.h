#pragma once

#include "Element.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Druck {

/// Empty space inside the edges.
class Abstand : public Element {
public:
    Abstand(double links, double oben, double rechts, double unten)
        : l_(links), o_(oben), r_(rechts), u_(unten) {}
    Behaelter Innen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    double l_, o_, r_, u_;
};

/// Exact, least and greatest width and height of the inner element.
class Groesse : public Element {
public:
    std::optional<double> Breite, MinBreite, MaxBreite, Hoehe, MinHoehe, MaxHoehe;
    Behaelter Innen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;
};

/// The inner element takes only the size it needs and sits where it is told; an unset direction
/// leaves it the whole space.
class Ausrichtung : public Element {
public:
    enum class Waagrecht { Keine, Links, Mitte, Rechts };
    enum class Senkrecht { Keine, Oben, Mitte, Unten };
    Ausrichtung(Waagrecht w, Senkrecht s) : w_(w), s_(s) {}
    Behaelter Innen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    Waagrecht w_;
    Senkrecht s_;
};

/// A filled area with a border; both optional. The border takes no space.
class Kasten : public Element {
public:
    std::optional<QColor> Hintergrund;
    double Rahmen = 0; // points
    QColor RahmenFarbe = Qt::black;
    Behaelter Innen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;
};

/// A text style for everything inside.
class Stil : public Element {
public:
    explicit Stil(TextStil stil) : stil_(std::move(stil)) {}
    Behaelter Innen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    TextStil stil_;
};

/// Drawn only until it has been drawn once, or left out the first time and drawn from then on.
class Einmal : public Element {
public:
    enum class Art { NurErstesMal, AbZweitemMal };
    explicit Einmal(Art art) : art_(art) {}
    Behaelter Innen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    Art art_;
    bool erledigt_ = false;
};

/// A horizontal line across the space.
class Linie : public Element {
public:
    explicit Linie(double dicke, QColor farbe = Qt::black) : dicke_(dicke), farbe_(farbe) {}
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    double dicke_;
    QColor farbe_;
};

/// An image scaled to fit the space with its proportions kept.
class Bild : public Element {
public:
    /// Fails with `DruckFehler` when the bytes are no image.
    explicit Bild(const QByteArray& daten);
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    QImage bild_;
};

/// A block of text made of spans; page numbers are filled in per page. Lines that do not fit go on
/// to the next page.
class Text : public Element {
public:
    enum class Teilart { Text, Seitennummer, Seitenzahl };
    struct Spanne {
        Teilart Art = Teilart::Text;
        QString Inhalt;
        TextStil Stil;
    };
    Text() = default;
    explicit Text(const QString& inhalt, TextStil stil = {}) {
        Spannen.push_back({Teilart::Text, inhalt, stil});
    }
    std::vector<Spanne> Spannen;
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    int ersteZeile_ = 0;
};

/// Entries one below the other without spacing; splits between entries.
class Spalte : public Element {
public:
    Behaelter& Eintrag();
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    std::vector<std::unique_ptr<Behaelter>> eintraege_;
    std::size_t naechster_ = 0;
};

/// Columns side by side without spacing: constant ones, ones as wide as their content, and relative
/// ones sharing what is left by their weights. A row is never split.
class Zeile : public Element {
public:
    Behaelter& Relativ(double gewicht = 1);
    /// Fails with `std::invalid_argument` for a negative width.
    Behaelter& Konstant(double breite);
    Behaelter& Auto();
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    enum class Fachart { Relativ, Konstant, Auto };
    struct Fach {
        Fachart Art;
        double Wert;
        std::unique_ptr<Behaelter> Inhalt;
    };
    std::optional<std::vector<double>> Breiten(double breite, const Umgebung& u) const;
    std::vector<Fach> faecher_;
};

/// A table of relative and constant columns; cells fill the rows from left to right and may span
/// columns. Splits between rows; a row taller than a whole page (or than the room of the page where it
/// comes first) is split between the lines of its cells where the page ends: cells that fit whole
/// stay on the first part, the others go on with their rest.
class Tabelle : public Element {
public:
    void RelativeSpalte(double gewicht = 1);
    void KonstanteSpalte(double breite);
    /// Fails with `std::invalid_argument` when the span exceeds the columns.
    Behaelter& Zelle(int spanne = 1);
    /// Names the last row for messages about a piece that fits on no page ("Position 3").
    void Zeilenname(std::string name);
    /// Keeps the last row on the page of the row that follows it, or of that row's first part: a heading
    /// never stands alone at the foot of a page.
    void MitNaechsterZeile();
    Mass Messen(QSizeF raum, const Umgebung& u) const override;
    void Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) override;

private:
    struct Zellort {
        int Spalte;
        int Spanne;
        std::unique_ptr<Behaelter> Inhalt;
    };
    std::vector<double> Spaltenbreiten(double breite) const;
    /// The row's part that fits into `hoehe`: whole, a first part (only when `teilen`), or nothing.
    Mass Zeilenmass(std::size_t zeile, const std::vector<double>& breiten, double hoehe, const Umgebung& u,
                    bool teilen) const;
    /// Whether a row that is not begun fits whole on no page.
    bool ZuHochFuerEineSeite(std::size_t zeile, const std::vector<double>& breiten, const Umgebung& u) const;
    /// Whether row `zeile`, which fits with `hoehe` of its room, must wait for the next page because it
    /// keeps with the next row and no part of that row fits in `rest` below it, while both would fit on a
    /// page of their own.
    bool WartetAufNaechste(std::size_t zeile, double hoehe, double rest, const std::vector<double>& breiten,
                           const Umgebung& u) const;
    std::vector<std::pair<bool, double>> spalten_; // relative?, weight or width
    std::vector<std::vector<Zellort>> zeilen_;
    std::vector<std::string> namen_;
    std::vector<bool> mitNaechster_;
    int frei_ = 0; // next free column of the last row
    std::size_t naechste_ = 0;
    /// The cells of row `naechste_` already drawn to their end; empty while the row is not begun.
    std::vector<bool> erledigt_;
};

} // namespace Ordavin::Kern::Druck
