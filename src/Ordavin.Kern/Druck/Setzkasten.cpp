/*
 * Joins the spans of a text into one string with style ranges, breaks it into lines and remembers
 * the result under text, styles and width. Setzen builds the key first and shapes only when the
 * key is new; fonts come from a second store with one entry per style. Results are handed out as
 * shared pointers to const, so callers share one layout.
 */
#include "Setzkasten.h"

#include "Schriftarten.h"

#include <QHash>
#include <QTextLayout>
#include <algorithm>

namespace Ordavin::Kern::Druck {

namespace {

// Text is laid out for a 72-dpi device, so one pixel is one point whatever the device it is drawn on
// later: a PDF and a page image of any resolution break their lines at the same places.
QPaintDevice* Messgeraet() {
    // 72 dots per inch are 72 / 0.0254 = 2834.6 per metre, rounded to 2835.
    thread_local QImage geraet = [] {
        QImage bild(1, 1, QImage::Format_ARGB32_Premultiplied);
        bild.setDotsPerMeterX(2835);
        bild.setDotsPerMeterY(2835);
        return bild;
    }();
    return &geraet;
}

} // namespace

// Covers only part of the key: texts that differ just in colour share a hash and are told apart by
// the key's comparison.
std::size_t Setzkasten::Streuung::operator()(const Schluessel& k) const {
    return qHashMulti(0, k.Text, k.Breite, k.Teile.size(), k.Grund.Groesse.value_or(0));
}

// The reference stays valid when more styles are added, because the vector holds pointers and not
// the entries themselves.
const Setzkasten::Schnitt& Setzkasten::Schrift(const TextStil& stil) {
    // A document has a handful of styles; finding the font of each once spares the font database.
    for (const auto& s : schnitte_)
        if (s->Stil == stil)
            return *s;
    auto neu = std::make_unique<Schnitt>();
    neu->Stil = stil;
    neu->Schrift = stil.Schrift();
    neu->Format.setFont(neu->Schrift, QTextCharFormat::FontPropertiesAll);
    neu->Format.setForeground(stil.Farbe.value_or(QColor(Qt::black)));
    schnitte_.push_back(std::move(neu));
    return *schnitte_.back();
}

std::shared_ptr<const Gesetzt> Setzkasten::Setzen(const std::vector<Text::Spanne>& spannen, double breite,
                                                  const Umgebung& u) {
    Schluessel k;
    for (const auto& s : spannen) {
        QString teil = s.Inhalt;
        if (s.Art == Text::Teilart::Seitennummer) {
            teil = QString::number(u.Seite);
        } else if (s.Art == Text::Teilart::Seitenzahl) {
            teil = QString::number(u.Seiten);
            // Set before the lookup below, so a text found there counts as well.
            seitenzahlGefragt_ = true;
        }
        if (teil.isEmpty())
            continue;
        // The start is taken before the text is appended: "Seite ", "3", " von ", "12" start at 0,
        // 6, 7 and 12.
        k.Teile.emplace_back(static_cast<int>(k.Text.size()), u.Stil.Mit(s.Stil));
        k.Text += teil;
    }
    k.Grund = u.Stil;
    k.Breite = breite;
    if (const auto it = gesetzt_.find(k); it != gesetzt_.end())
        return it->second;

    QList<QTextLayout::FormatRange> formate;
    for (std::size_t i = 0; i < k.Teile.size(); ++i) {
        const int anfang = k.Teile[i].first;
        const int ende = i + 1 < k.Teile.size() ? k.Teile[i + 1].first : static_cast<int>(k.Text.size());
        formate.append({anfang, ende - anfang, Schrift(k.Teile[i].second).Format});
    }
    // Both replacements keep the length, so ranges computed on k.Text still fit. QTextLayout
    // breaks at the line separator, not at '\n'.
    QString text = Schriftarten::MitErsatzzeichen(k.Text);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(text, Schrift(u.Stil).Schrift, Messgeraet());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(formate);
    layout->setCacheEnabled(true);
    auto g = std::make_shared<Gesetzt>();
    g->Text = k.Text;
    const double faktor = u.Stil.Zeilenhoehe.value_or(1.0);
    double y = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine zeile = layout->createLine();
        if (!zeile.isValid())
            break;
        zeile.setLineWidth(std::max(breite, 0.0));
        const double hoehe = zeile.height() * faktor;
        // Extra height is split above and below: a natural height of 12 with factor 1.5 takes 18,
        // the line moves down by 3 and the next top is 18 lower.
        zeile.setPosition(QPointF(0, y + (hoehe - zeile.height()) / 2));
        g->Oben.push_back(y);
        g->Hoehe.push_back(hoehe);
        y += hoehe;
    }
    layout->endLayout();
    g->Layout = std::move(layout);
    return gesetzt_.emplace(std::move(k), std::move(g)).first->second;
}

} // namespace Ordavin::Kern::Druck
