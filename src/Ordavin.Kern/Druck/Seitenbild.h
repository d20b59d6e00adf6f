#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

class QPainter;
class QTextLayout;

namespace Ordavin::Kern::Druck {

/// What one page draws, in order, recorded while the pages are laid out: a PDF and page images of any
/// resolution draw the same record, so a document is laid out once for all of its pages and outputs.
/// Lengths are points with the origin at the page's top left corner.
class Seitenbild {
public:
    void Flaeche(QRectF ort, QColor farbe);
    /// A border of this thickness around the area, drawn centred on its edges.
    void Rahmen(QRectF ort, QColor farbe, double dicke);
    void Bild(QRectF ort, const QImage& bild);
    /// One line of a laid-out text; `layout` stays alive as long as this record.
    void Textzeile(std::shared_ptr<const QTextLayout> layout, int zeile, QPointF ort);
    /// The text of a block placed on this page (to find characters no font has).
    void Text(const QString& text);

    /// Draws the page onto a painter whose unit is one point.
    void Zeichnen(QPainter& maler) const;
    const QString& Texte() const { return texte_; }

private:
    struct Flaechenzug {
        QRectF Ort;
        QColor Farbe;
    };
    struct Rahmenzug {
        QRectF Ort;
        QColor Farbe;
        double Dicke;
    };
    struct Bildzug {
        QRectF Ort;
        QImage Bild;
    };
    struct Zeilenzug {
        std::shared_ptr<const QTextLayout> Layout;
        int Zeile;
        QPointF Ort;
    };
    std::vector<std::variant<Flaechenzug, Rahmenzug, Bildzug, Zeilenzug>> zuege_;
    QString texte_;
};

} // namespace Ordavin::Kern::Druck
