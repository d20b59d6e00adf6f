/*
 * Measures and draws the nested boxes from which a printed page is built. Messen answers how much
 * of an element fits into a space, and Zeichnen then records that much on a Seitenbild. Wrappers
 * pass both calls on to their content with a changed space or style, so a change made in one of
 * the two must be made in the other as well. Text, column and table remember where drawing
 * stopped, so that drawing the same object on the next page continues there, and they return to
 * their start once they are finished. Measuring leaves that position untouched and can be repeated
 * before drawing.
 */
#include "Elemente.h"

#include "DruckFehler.h"
#include "Setzkasten.h"

#include <QTextLayout>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Ordavin::Kern::Druck {

namespace {

// Rounding of the text engine must not turn an exact fit into a miss.
constexpr double Toleranz = 1e-6;

// Adds the outer margins to a measured size and keeps the rest, so a first part stays a first
// part.
Mass Verschoben(Mass m, double breite, double hoehe) {
    m.Breite += breite;
    m.Hoehe += hoehe;
    return m;
}

} // namespace

// An empty place answers with the default measure, which fits whole and has no size, so callers
// need no special case for it.
Mass Behaelter::Messen(QSizeF raum, const Umgebung& u) const {
    if (!kind_)
        return {};
    return kind_->Messen(raum, u);
}

void Behaelter::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    if (kind_)
        kind_->Zeichnen(bild, ort, u);
}

// Measures the content in the space left inside the margins. With 10 points of height and margins
// of 8 and 5 the inner height is -3, so nothing fits and 3 points are missing. If only the width
// is too small, the missing height is reported as 0, meaning unknown.
Mass Abstand::Messen(QSizeF raum, const Umgebung& u) const {
    const QSizeF innen(raum.width() - l_ - r_, raum.height() - o_ - u_);
    if (innen.width() < -Toleranz || innen.height() < -Toleranz)
        return {Passt::Nichts, 0, 0, std::max(-innen.height(), 0.0)};
    // A negative size within the tolerance has passed the check above and is raised to zero here,
    // so the content never sees a negative space.
    const Mass m = Innen.Messen(innen.expandedTo(QSizeF(0, 0)), u);
    // A miss is passed on without the margins: they were already taken off the space, so the
    // missing height is right as it stands.
    if (m.Art == Passt::Nichts)
        return m;
    return Verschoben(m, l_ + r_, o_ + u_);
}

void Abstand::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    Innen.Zeichnen(bild, ort.adjusted(l_, o_, -r_, -u_), u);
}

// Fixed and minimum sizes are demands on the space, while maximum sizes only narrow what the
// content is offered. A fixed size takes precedence over a maximum in the same direction.
Mass Groesse::Messen(QSizeF raum, const Umgebung& u) const {
    double w = raum.width();
    double h = raum.height();
    if ((Breite && *Breite > w + Toleranz) || (MinBreite && *MinBreite > w + Toleranz))
        return {Passt::Nichts};
    // The larger demand decides what is missing: with 100 points offered and a minimum height of
    // 130, 30 points are reported.
    if ((Hoehe && *Hoehe > h + Toleranz) || (MinHoehe && *MinHoehe > h + Toleranz))
        return {Passt::Nichts, 0, 0, std::max(Hoehe.value_or(0), MinHoehe.value_or(0)) - h};
    if (Breite)
        w = *Breite;
    else if (MaxBreite)
        w = std::min(w, *MaxBreite);
    if (Hoehe)
        h = *Hoehe;
    else if (MaxHoehe)
        h = std::min(h, *MaxHoehe);
    Mass m = Innen.Messen(QSizeF(std::max(w, 0.0), std::max(h, 0.0)), u);
    if (m.Art == Passt::Nichts)
        return m;
    // A fixed size is reported even when the content is smaller, and a minimum size raises the
    // content's measure, so the surrounding element reserves that space.
    m.Breite = Breite ? *Breite : std::max(m.Breite, MinBreite.value_or(0));
    m.Hoehe = Hoehe ? *Hoehe : std::max(m.Hoehe, MinHoehe.value_or(0));
    return m;
}

// Narrows the place by the same rules as the measuring. Minimum sizes play no part here, because
// they only enlarge the reported measure.
void Groesse::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    if (Breite)
        ort.setWidth(*Breite);
    else if (MaxBreite)
        ort.setWidth(std::min(ort.width(), *MaxBreite));
    if (Hoehe)
        ort.setHeight(*Hoehe);
    else if (MaxHoehe)
        ort.setHeight(std::min(ort.height(), *MaxHoehe));
    Innen.Zeichnen(bild, ort, u);
}

Mass Ausrichtung::Messen(QSizeF raum, const Umgebung& u) const {
    return Innen.Messen(raum, u);
}

// Measures the content again in the real place and shrinks the place to that size before moving
// it. With a width of 200 and content of 80, 120 are free: centring shifts by 60, right alignment
// by 120. A direction set to Keine keeps the full extent.
void Ausrichtung::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    const Mass m = Innen.Messen(ort.size(), u);
    QRectF innen = ort;
    if (w_ != Waagrecht::Keine) {
        innen.setWidth(m.Breite);
        const double frei = ort.width() - m.Breite;
        innen.moveLeft(ort.left() + (w_ == Waagrecht::Mitte ? frei / 2 : w_ == Waagrecht::Rechts ? frei : 0));
    }
    if (s_ != Senkrecht::Keine) {
        innen.setHeight(m.Hoehe);
        const double frei = ort.height() - m.Hoehe;
        innen.moveTop(ort.top() + (s_ == Senkrecht::Mitte ? frei / 2 : s_ == Senkrecht::Unten ? frei : 0));
    }
    Innen.Zeichnen(bild, innen, u);
}

Mass Kasten::Messen(QSizeF raum, const Umgebung& u) const {
    return Innen.Messen(raum, u);
}

// The order matters: the background is recorded before the content and the frame after it, so the
// background does not cover the text. A frame width of 0 means no frame.
void Kasten::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    if (Hintergrund)
        bild.Flaeche(ort, *Hintergrund);
    Innen.Zeichnen(bild, ort, u);
    if (Rahmen > 0)
        bild.Rahmen(ort, RahmenFarbe, Rahmen);
}

// The style is merged into a copy of the surroundings, so it reaches only the content and not the
// neighbours. Drawing merges it the same way, since other fonts would break the lines differently
// than measured.
Mass Stil::Messen(QSizeF raum, const Umgebung& u) const {
    Umgebung innen = u;
    innen.Stil = u.Stil.Mit(stil_);
    return Innen.Messen(raum, innen);
}

void Stil::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    Umgebung innen = u;
    innen.Stil = u.Stil.Mit(stil_);
    Innen.Zeichnen(bild, ort, innen);
}

// Shows its content either only until the first drawing or only after it. When hidden, it counts
// as fitting whole without taking space, so it does not hold up the elements around it.
Mass Einmal::Messen(QSizeF raum, const Umgebung& u) const {
    const bool zeigen = art_ == Art::NurErstesMal ? !erledigt_ : erledigt_;
    return zeigen ? Innen.Messen(raum, u) : Mass{};
}

void Einmal::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    const bool zeigen = art_ == Art::NurErstesMal ? !erledigt_ : erledigt_;
    if (zeigen)
        Innen.Zeichnen(bild, ort, u);
    // Set by the drawing even when nothing was shown, because the other kind waits for exactly
    // this first pass. Nothing here sets it back.
    erledigt_ = true;
}

Mass Linie::Messen(QSizeF raum, const Umgebung&) const {
    if (dicke_ > raum.height() + Toleranz)
        return {Passt::Nichts, 0, 0, dicke_ - raum.height()};
    return {Passt::Ganz, raum.width(), dicke_};
}

void Linie::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung&) {
    bild.Flaeche(QRectF(ort.left(), ort.top(), ort.width(), dicke_), farbe_);
}

// Rejecting unreadable data here guarantees an image with a real height, which the division in
// Messen relies on.
Bild::Bild(const QByteArray& daten) : bild_(QImage::fromData(daten)) {
    if (bild_.isNull())
        throw DruckFehler("Ein Bild im Drucklayout lässt sich nicht lesen: Die Daten sind kein Bild in einem "
                          "bekannten Format.");
}

// Fits the image into the space with its proportions kept, enlarging it if need be, and never
// splits it. An image of 400 by 200 in a space of 100 by 30 would be 50 high at full width, so it
// becomes 60 by 30.
Mass Bild::Messen(QSizeF raum, const Umgebung&) const {
    const double seitenverhaeltnis = double(bild_.width()) / bild_.height();
    double w = raum.width();
    double h = w / seitenverhaeltnis;
    if (h > raum.height()) {
        h = raum.height();
        w = h * seitenverhaeltnis;
    }
    if (w <= 0 || h <= 0)
        return {Passt::Nichts};
    return {Passt::Ganz, w, h};
}

void Bild::Zeichnen(Seitenbild& seite, QRectF ort, const Umgebung& u) {
    const Mass m = Messen(ort.size(), u);
    seite.Bild(QRectF(ort.topLeft(), QSizeF(m.Breite, m.Hoehe)), bild_);
}

namespace {

// Uses the document's shared Setzkasten when there is one; otherwise a temporary one shapes the
// text for this call alone.
std::shared_ptr<const Gesetzt> Setzen(const std::vector<Text::Spanne>& spannen, double breite,
                                      const Umgebung& u) {
    if (u.Kasten)
        return u.Kasten->Setzen(spannen, breite, u);
    Setzkasten einmalig;
    return einmalig.Setzen(spannen, breite, u);
}

} // namespace

// Counts the lines that fit, starting with the first one not yet drawn. Five lines of 12 points in
// a height of 30 give a first part of two lines and 24 points. The start is a line number, so it
// is only meaningful while the width, and with it the line breaks, stays the same from page to
// page.
Mass Text::Messen(QSizeF raum, const Umgebung& u) const {
    const auto gesetzt = Setzen(Spannen, raum.width(), u);
    const Gesetzt& g = *gesetzt;
    const int anzahl = g.Layout->lineCount();
    double hoehe = 0;
    double breite = 0;
    int i = ersteZeile_;
    for (; i < anzahl; ++i) {
        if (hoehe + g.Hoehe[i] > raum.height() + Toleranz)
            break;
        hoehe += g.Hoehe[i];
        breite = std::max(breite, g.Layout->lineAt(i).naturalTextWidth());
    }
    if (i == anzahl)
        return {Passt::Ganz, std::min(breite, raum.width()), hoehe};
    // Not even one line fits, so what is missing is the rest of that single line's height.
    if (i == ersteZeile_)
        return {Passt::Nichts, 0, 0, g.Hoehe[i] - raum.height()};
    return {Passt::Teil, std::min(breite, raum.width()), hoehe};
}

void Text::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    const auto gesetzt = Setzen(Spannen, ort.width(), u);
    const Gesetzt& g = *gesetzt;
    bild.Text(g.Text);
    const int anzahl = g.Layout->lineCount();
    double hoehe = 0;
    int i = ersteZeile_;
    // The layout holds all lines, including those of earlier pages. Moving it up by the top of the
    // first remaining line puts that line at the upper edge of the place: if the line starts at 48
    // and the place at 100, the layout is put at 52.
    const double versatz = i < anzahl ? g.Oben[i] : 0;
    for (; i < anzahl; ++i) {
        if (hoehe + g.Hoehe[i] > ort.height() + Toleranz)
            break;
        hoehe += g.Hoehe[i];
        bild.Textzeile(g.Layout, i, QPointF(ort.left(), ort.top() - versatz));
    }
    // A block drawn to its end starts afresh, so that a header or footer shows it again on the next page.
    ersteZeile_ = i == anzahl ? 0 : i;
}

// Entries are held by pointer so that the returned reference stays valid when the list grows.
Behaelter& Spalte::Eintrag() {
    eintraege_.push_back(std::make_unique<Behaelter>());
    return *eintraege_.back();
}

// Stacks the entries from the first unfinished one on, each in the height the earlier ones left.
// If that first entry does not fit at all, its own answer is returned, with the missing height and
// the part's name for the message; a later miss only ends the part.
Mass Spalte::Messen(QSizeF raum, const Umgebung& u) const {
    Mass ergebnis{Passt::Ganz, 0, 0};
    for (std::size_t i = naechster_; i < eintraege_.size(); ++i) {
        const Mass m = eintraege_[i]->Messen(QSizeF(raum.width(), raum.height() - ergebnis.Hoehe), u);
        if (m.Art == Passt::Nichts) {
            if (i == naechster_)
                return m;
            ergebnis.Art = Passt::Teil;
            break;
        }
        ergebnis.Breite = std::max(ergebnis.Breite, m.Breite);
        ergebnis.Hoehe += m.Hoehe;
        if (m.Art == Passt::Teil) {
            ergebnis.Art = Passt::Teil;
            break;
        }
    }
    return ergebnis;
}

void Spalte::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    double y = 0;
    while (naechster_ < eintraege_.size()) {
        auto& eintrag = *eintraege_[naechster_];
        const Mass m = eintrag.Messen(QSizeF(ort.width(), ort.height() - y), u);
        if (m.Art == Passt::Nichts)
            break;
        eintrag.Zeichnen(bild, QRectF(ort.left(), ort.top() + y, ort.width(), m.Hoehe), u);
        y += m.Hoehe;
        // A split entry stays the current one, since it keeps its own position and must go on with
        // its rest on the next page.
        if (m.Art == Passt::Teil)
            break;
        ++naechster_;
    }
    if (naechster_ == eintraege_.size())
        naechster_ = 0;
}

Behaelter& Zeile::Relativ(double gewicht) {
    faecher_.push_back({Fachart::Relativ, gewicht, std::make_unique<Behaelter>()});
    return *faecher_.back().Inhalt;
}

Behaelter& Zeile::Konstant(double breite) {
    if (breite < 0)
        throw std::invalid_argument("Die Breite einer Spalte darf nicht negativ sein.");
    faecher_.push_back({Fachart::Konstant, breite, std::make_unique<Behaelter>()});
    return *faecher_.back().Inhalt;
}

Behaelter& Zeile::Auto() {
    faecher_.push_back({Fachart::Auto, 0, std::make_unique<Behaelter>()});
    return *faecher_.back().Inhalt;
}

// Shares out the width: constant and automatic compartments first, the rest by weight. With 300
// points, a constant 60, an automatic 40 and weights 1 and 3, the rest of 200 becomes 50 and 150.
// No result means that the fixed parts alone are too wide.
std::optional<std::vector<double>> Zeile::Breiten(double breite, const Umgebung& u) const {
    std::vector<double> breiten(faecher_.size(), 0);
    double fest = 0;
    double gewichte = 0;
    for (std::size_t i = 0; i < faecher_.size(); ++i) {
        if (faecher_[i].Art == Fachart::Konstant)
            breiten[i] = faecher_[i].Wert;
        else if (faecher_[i].Art == Fachart::Auto)
            breiten[i] = faecher_[i].Inhalt->Messen(QSizeF(std::max(breite - fest, 0.0), 1e9), u).Breite;
        else
            gewichte += faecher_[i].Wert;
        fest += breiten[i];
    }
    const double rest = breite - fest;
    if (rest < -Toleranz)
        return std::nullopt;
    for (std::size_t i = 0; i < faecher_.size(); ++i)
        if (faecher_[i].Art == Fachart::Relativ)
            breiten[i] = gewichte > 0 ? rest * faecher_[i].Wert / gewichte : 0;
    return breiten;
}

// A row is never split: if one compartment fits only in part, the whole row counts as not fitting,
// with the missing height unknown.
Mass Zeile::Messen(QSizeF raum, const Umgebung& u) const {
    const auto breiten = Breiten(raum.width(), u);
    if (!breiten)
        return {Passt::Nichts};
    Mass ergebnis{Passt::Ganz, 0, 0};
    bool relativ = false;
    for (std::size_t i = 0; i < faecher_.size(); ++i) {
        Mass m = faecher_[i].Inhalt->Messen(QSizeF((*breiten)[i], raum.height()), u);
        if (m.Art != Passt::Ganz) {
            if (m.Art == Passt::Teil)
                m = {Passt::Nichts};
            return m;
        }
        ergebnis.Hoehe = std::max(ergebnis.Hoehe, m.Hoehe);
        ergebnis.Breite += (*breiten)[i];
        relativ = relativ || faecher_[i].Art == Fachart::Relativ;
    }
    if (relativ)
        ergebnis.Breite = raum.width();
    return ergebnis;
}

void Zeile::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    const auto breiten = Breiten(ort.width(), u);
    if (!breiten)
        return;
    const Mass m = Messen(ort.size(), u);
    double x = ort.left();
    for (std::size_t i = 0; i < faecher_.size(); ++i) {
        // Each compartment gets the height of the whole row, so backgrounds and frames side by
        // side end at the same level.
        faecher_[i].Inhalt->Zeichnen(bild, QRectF(x, ort.top(), (*breiten)[i], m.Hoehe), u);
        x += (*breiten)[i];
    }
}

void Tabelle::RelativeSpalte(double gewicht) {
    spalten_.emplace_back(true, gewicht);
}

void Tabelle::KonstanteSpalte(double breite) {
    if (breite < 0)
        throw std::invalid_argument("Die Breite einer Spalte darf nicht negativ sein.");
    spalten_.emplace_back(false, breite);
}

// Fills the rows from left to right and opens a new one when the span no longer fits. In a table
// of three columns, two cells spanning 2 each end up in two rows, and the third column of the
// first stays empty.
Behaelter& Tabelle::Zelle(int spanne) {
    const int anzahl = static_cast<int>(spalten_.size());
    if (spanne < 1 || spanne > anzahl)
        throw std::invalid_argument("Eine Zelle kann nicht mehr Spalten überspannen, als die Tabelle hat.");
    if (zeilen_.empty() || frei_ + spanne > anzahl) {
        zeilen_.emplace_back();
        frei_ = 0;
    }
    zeilen_.back().push_back({frei_, spanne, std::make_unique<Behaelter>()});
    frei_ += spanne;
    return *zeilen_.back().back().Inhalt;
}

// Unlike in a Zeile, constant columns keep their width even when they exceed the space; the
// relative ones then get 0.
std::vector<double> Tabelle::Spaltenbreiten(double breite) const {
    double fest = 0;
    double gewichte = 0;
    for (const auto& [relativ, wert] : spalten_)
        (relativ ? gewichte : fest) += wert;
    const double rest = std::max(breite - fest, 0.0);
    std::vector<double> breiten;
    for (const auto& [relativ, wert] : spalten_)
        breiten.push_back(relativ ? (gewichte > 0 ? rest * wert / gewichte : 0) : wert);
    return breiten;
}

// Names the row begun last, so it must be called after that row's first cell. The list may be
// shorter than the table, which is why readers check its length first.
void Tabelle::Zeilenname(std::string name) {
    if (zeilen_.empty())
        return;
    namen_.resize(zeilen_.size());
    namen_.back() = std::move(name);
}

void Tabelle::MitNaechsterZeile() {
    if (zeilen_.empty())
        return;
    mitNaechster_.resize(zeilen_.size());
    mitNaechster_.back() = true;
}

// Tells whether a marked row should move to the next page because not even a first piece of its
// follower fits below it. With 100 points left, a row of 80 and a follower needing 30, it waits if
// the page is tall enough for both. Without a known page height it never waits.
bool Tabelle::WartetAufNaechste(std::size_t zeile, double hoehe, double rest,
                                const std::vector<double>& breiten, const Umgebung& u) const {
    if (zeile >= mitNaechster_.size() || !mitNaechster_[zeile] || zeile + 1 >= zeilen_.size())
        return false;
    if (Zeilenmass(zeile + 1, breiten, rest - hoehe, u, true).Art != Passt::Nichts)
        return false;
    // On a page of their own both must fit, or the row would wait for ever.
    return u.Seitenraum > 0 &&
           Zeilenmass(zeile + 1, breiten, u.Seitenraum - hoehe, u, true).Art != Passt::Nichts;
}

// Measures one row as its tallest cell; a single cell that does not fit makes the whole row miss.
// Without permission to split, a partial fit counts as a miss too.
Mass Tabelle::Zeilenmass(std::size_t zeile, const std::vector<double>& breiten, double hoehe,
                         const Umgebung& u, bool teilen) const {
    const bool begonnen = zeile == naechste_ && !erledigt_.empty();
    Mass ergebnis{Passt::Ganz, 0, 0};
    for (std::size_t c = 0; c < zeilen_[zeile].size(); ++c) {
        // Cells finished on an earlier page are left out. Their content has already returned to
        // its start and would otherwise be measured and printed a second time.
        if (begonnen && erledigt_[c])
            continue;
        const auto& zelle = zeilen_[zeile][c];
        const double w = std::accumulate(breiten.begin() + zelle.Spalte,
                                         breiten.begin() + zelle.Spalte + zelle.Spanne, 0.0);
        Mass m = zelle.Inhalt->Messen(QSizeF(w, hoehe), u);
        if (m.Art == Passt::Nichts || (m.Art == Passt::Teil && !teilen)) {
            if (m.Art == Passt::Teil)
                m = {Passt::Nichts};
            // A name given further inside, such as by a nested table, is more precise and is kept.
            if (m.Teilname.empty() && zeile < namen_.size())
                m.Teilname = namen_[zeile];
            return m;
        }
        if (m.Art == Passt::Teil)
            ergebnis.Art = Passt::Teil;
        ergebnis.Hoehe = std::max(ergebnis.Hoehe, m.Hoehe);
    }
    return ergebnis;
}

bool Tabelle::ZuHochFuerEineSeite(std::size_t zeile, const std::vector<double>& breiten,
                                  const Umgebung& u) const {
    return u.Seitenraum > 0 && Zeilenmass(zeile, breiten, u.Seitenraum, u, false).Art == Passt::Nichts;
}

// The row at which the table stands may be split at once; later ones only if they are too tall for
// a full page. Zeichnen makes the same choices in the same order, and both must be changed
// together.
Mass Tabelle::Messen(QSizeF raum, const Umgebung& u) const {
    const auto breiten = Spaltenbreiten(raum.width());
    Mass ergebnis{Passt::Ganz, raum.width(), 0};
    for (std::size_t z = naechste_; z < zeilen_.size(); ++z) {
        // A row that fits on a page goes whole to the next one; only a taller one is split.
        const double rest = raum.height() - ergebnis.Hoehe;
        Mass m = Zeilenmass(z, breiten, rest, u, z == naechste_);
        if (m.Art == Passt::Nichts && z != naechste_ && ZuHochFuerEineSeite(z, breiten, u))
            m = Zeilenmass(z, breiten, rest, u, true);
        // A row already begun on an earlier page no longer waits for its follower, as part of it
        // is printed.
        if (m.Art == Passt::Ganz && !(z == naechste_ && !erledigt_.empty()) &&
            WartetAufNaechste(z, m.Hoehe, rest, breiten, u)) {
            if (z == naechste_)
                return {Passt::Nichts};
            ergebnis.Art = Passt::Teil;
            break;
        }
        if (m.Art == Passt::Nichts) {
            if (z == naechste_)
                return m;
            ergebnis.Art = Passt::Teil;
            break;
        }
        ergebnis.Hoehe += m.Hoehe;
        if (m.Art == Passt::Teil) {
            ergebnis.Art = Passt::Teil;
            break;
        }
    }
    return ergebnis;
}

void Tabelle::Zeichnen(Seitenbild& bild, QRectF ort, const Umgebung& u) {
    const auto breiten = Spaltenbreiten(ort.width());
    double y = ort.top();
    for (bool erste = true; naechste_ < zeilen_.size(); erste = false) {
        const double rest = ort.bottom() - y;
        Mass m = Zeilenmass(naechste_, breiten, rest, u, erste);
        if (m.Art == Passt::Nichts && !erste && ZuHochFuerEineSeite(naechste_, breiten, u))
            m = Zeilenmass(naechste_, breiten, rest, u, true);
        if (m.Art == Passt::Nichts)
            break;
        // The first row is drawn without this question, because Messen has already refused the
        // space if that row has to wait.
        if (m.Art == Passt::Ganz && !erste && erledigt_.empty() &&
            WartetAufNaechste(naechste_, m.Hoehe, rest, breiten, u))
            break;
        auto& zellen = zeilen_[naechste_];
        // From here on the row counts as begun, and Zeilenmass skips the cells marked as finished.
        if (erledigt_.empty())
            erledigt_.assign(zellen.size(), false);
        for (std::size_t c = 0; c < zellen.size(); ++c) {
            if (erledigt_[c])
                continue;
            auto& zelle = zellen[c];
            const double x = std::accumulate(breiten.begin(), breiten.begin() + zelle.Spalte, ort.left());
            const double w = std::accumulate(breiten.begin() + zelle.Spalte,
                                             breiten.begin() + zelle.Spalte + zelle.Spanne, 0.0);
            // A row that fits whole was just measured cell by cell; only a split row asks again which
            // of its cells end on this page.
            const bool ganz =
                m.Art == Passt::Ganz || zelle.Inhalt->Messen(QSizeF(w, rest), u).Art == Passt::Ganz;
            // Whether the cell ends here had to be asked before this call, because drawing moves
            // its content on or back to the start.
            zelle.Inhalt->Zeichnen(bild, QRectF(x, y, w, m.Hoehe), u);
            erledigt_[c] = ganz;
        }
        y += m.Hoehe;
        if (m.Art == Passt::Teil)
            break;
        // Must be emptied before moving on, or the next row would be taken for one already begun.
        // After a split both values stay, so that the next page continues this row.
        erledigt_.clear();
        ++naechste_;
    }
    if (naechste_ == zeilen_.size())
        naechste_ = 0;
}

} // namespace Ordavin::Kern::Druck
