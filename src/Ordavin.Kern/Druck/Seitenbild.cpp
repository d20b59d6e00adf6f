/*
 * Collects drawing steps in one list of variants and replays them in the order they were added, so
 * later steps cover earlier ones. Replaying leaves the record unchanged, so a page can be drawn
 * repeatedly on different painters. Collected text is kept apart and is never drawn.
 */
#include "Seitenbild.h"

#include <QPainter>
#include <QTextLayout>

namespace Ordavin::Kern::Druck {

void Seitenbild::Flaeche(QRectF ort, QColor farbe) {
    zuege_.emplace_back(Flaechenzug{ort, farbe});
}

void Seitenbild::Rahmen(QRectF ort, QColor farbe, double dicke) {
    zuege_.emplace_back(Rahmenzug{ort, farbe, dicke});
}

void Seitenbild::Bild(QRectF ort, const QImage& bild) {
    zuege_.emplace_back(Bildzug{ort, bild});
}

void Seitenbild::Textzeile(std::shared_ptr<const QTextLayout> layout, int zeile, QPointF ort) {
    zuege_.emplace_back(Zeilenzug{std::move(layout), zeile, ort});
}

void Seitenbild::Text(const QString& text) {
    texte_ += text;
}

void Seitenbild::Zeichnen(QPainter& maler) const {
    for (const auto& zug : zuege_) {
        if (const auto* f = std::get_if<Flaechenzug>(&zug)) {
            maler.fillRect(f->Ort, f->Farbe);
        } else if (const auto* r = std::get_if<Rahmenzug>(&zug)) {
            // Pen and brush are put back afterwards so that they do not reach later steps.
            maler.save();
            maler.setPen(QPen(r->Farbe, r->Dicke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            maler.setBrush(Qt::NoBrush);
            maler.drawRect(r->Ort);
            maler.restore();
        } else if (const auto* b = std::get_if<Bildzug>(&zug)) {
            maler.drawImage(b->Ort, b->Bild);
        } else if (const auto* z = std::get_if<Zeilenzug>(&zug)) {
            // The line already has its position within the layout, set by Setzkasten::Setzen; Ort
            // is added to it.
            z->Layout->lineAt(z->Zeile).draw(&maler, z->Ort);
        }
    }
}

} // namespace Ordavin::Kern::Druck
