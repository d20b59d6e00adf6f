/*
 * Turns SVG path text into a QPainterPath in one pass from left to right. svgPfadLesen takes one
 * command per turn of its loop, while Leser hands it letters, numbers, points and arc flags and
 * shortens its view with each read, so the reads must follow the order of the data. Between
 * commands the loop carries the current point, the start of the figure, the last control point and
 * the last command. Arcs go through bogen, which appends them as cubic curves.
 */
#include "SvgPfad.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace Ordavin::Themes {

namespace {

// Keeps a view and no copy, so the text behind it must outlive the reader.
class Leser {
public:
    explicit Leser(std::string_view daten) : m_rest(daten) {}

    void trennerUeberspringen() {
        while (!m_rest.empty() && (m_rest.front() == ' ' || m_rest.front() == ',' || m_rest.front() == '\n' ||
                                   m_rest.front() == '\t' || m_rest.front() == '\r'))
            m_rest.remove_prefix(1);
    }

    bool amEnde() {
        trennerUeberspringen();
        return m_rest.empty();
    }

    /// Whether a number follows, so that the last command repeats.
    bool zahlFolgt() {
        trennerUeberspringen();
        return !m_rest.empty() && (std::isdigit(static_cast<unsigned char>(m_rest.front())) ||
                                   m_rest.front() == '-' || m_rest.front() == '+' || m_rest.front() == '.');
    }

    // Takes the next character unchecked: the caller must have seen amEnde() return false. The
    // switch in svgPfadLesen decides whether it is a known command.
    char befehl() {
        trennerUeberspringen();
        const char zeichen = m_rest.front();
        m_rest.remove_prefix(1);
        return zeichen;
    }

    qreal zahl() {
        trennerUeberspringen();
        const char* anfang = m_rest.data();
        // from_chars takes no leading plus.
        if (!m_rest.empty() && m_rest.front() == '+')
            ++anfang;
        double wert = 0;
        // Parsing stops at the first character that cannot belong to the number, so "10-5" gives
        // 10 and then -5, and "1.5.5" gives 1.5 and then .5. With nothing left to read it fails
        // and throws.
        const auto [ende, fehler] = std::from_chars(anfang, m_rest.data() + m_rest.size(), wert);
        if (fehler != std::errc())
            kaputt();
        // Counted from the start of the rest, not from `anfang`, so that a skipped plus is
        // consumed too.
        m_rest.remove_prefix(static_cast<std::size_t>(ende - m_rest.data()));
        return wert;
    }

    QPointF punkt() {
        const qreal x = zahl();
        return {x, zahl()};
    }

    /// An arc's flags are single digits and may stand without separators.
    bool flagge() {
        // Must not go through zahl(): in "0110 5" the flags are 0 and 1 and the point is (10, 5),
        // but zahl() would take "0110" as one number.
        trennerUeberspringen();
        if (m_rest.empty() || (m_rest.front() != '0' && m_rest.front() != '1'))
            kaputt();
        const bool wert = m_rest.front() == '1';
        m_rest.remove_prefix(1);
        return wert;
    }

    [[noreturn]] void kaputt() const {
        throw std::invalid_argument("Ungültige Pfaddaten bei: " + std::string(m_rest.substr(0, 20)));
    }

private:
    std::string_view m_rest;
};

// An elliptic arc from its end points (as SVG writes it) to its centre form, then in cubic pieces of at
// most a quarter turn each.
void bogen(QPainterPath& pfad, QPointF von, qreal rx, qreal ry, qreal drehungGrad, bool grosserBogen,
           bool imUhrzeigersinn, QPointF nach) {
    // Without this, x1 and y1 would both be 0 and the division by `nenner` below would have no
    // result.
    if (von == nach)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        pfad.lineTo(nach);
        return;
    }
    const qreal phi = drehungGrad * std::numbers::pi / 180.0;
    const qreal cosPhi = std::cos(phi);
    const qreal sinPhi = std::sin(phi);
    const qreal dx = (von.x() - nach.x()) / 2;
    const qreal dy = (von.y() - nach.y()) / 2;
    // Half the chord, turned back by phi so that the ellipse's axes lie along x and y. The centre
    // is found in this frame and turned forward again for cx and cy.
    const qreal x1 = cosPhi * dx + sinPhi * dy;
    const qreal y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small for the two points grow just enough.
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // From (0, 0) to (10, 0) with both radii 2, x1 is -5 and lambda 25 / 4 = 6.25, so the radii
    // grow by 2.5 to 5 and the centre falls on the middle of the chord.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal zaehler = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const qreal nenner = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have grown, `zaehler` is 0 but for rounding; the max keeps a tiny negative
    // value from becoming NaN.
    qreal faktor = std::sqrt(std::max<qreal>(0, zaehler / nenner));
    // Two ellipses fit the same end points, with centres on opposite sides of the chord; the sign
    // picks the one that matches both flags.
    if (grosserBogen == imUhrzeigersinn)
        faktor = -faktor;
    const qreal cx1 = faktor * rx * y1 / ry;
    const qreal cy1 = -faktor * ry * x1 / rx;
    const qreal cx = cosPhi * cx1 - sinPhi * cy1 + (von.x() + nach.x()) / 2;
    const qreal cy = sinPhi * cx1 + cosPhi * cy1 + (von.y() + nach.y()) / 2;

    const auto winkel = [](qreal ux, qreal uy, qreal vx, qreal vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const qreal start = winkel(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    // atan2 gives at most half a turn either way. The correction below adds or takes a full turn
    // where the sign contradicts the sweep flag, so -90° becomes 270° for a clockwise arc.
    qreal spanne = winkel((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!imUhrzeigersinn && spanne > 0)
        spanne -= 2 * std::numbers::pi;
    else if (imUhrzeigersinn && spanne < 0)
        spanne += 2 * std::numbers::pi;

    // 200° give 2.22 and so three pieces. The small deduction keeps a half turn that rounding has
    // pushed just above 2 from being cut into three.
    const int stuecke = static_cast<int>(std::ceil(std::abs(spanne) / (std::numbers::pi / 2) - 1e-9));
    const qreal schritt = spanne / stuecke;
    // Handle length for a unit circle, about 0.552 for a quarter turn. It takes the sign of
    // `schritt`, so the handles point along the direction of travel both ways.
    const qreal k = 4.0 / 3.0 * std::tan(schritt / 4);
    const auto aufEllipse = [&](qreal ax, qreal ay) {
        return QPointF(cx + rx * ax * cosPhi - ry * ay * sinPhi, cy + rx * ax * sinPhi + ry * ay * cosPhi);
    };
    for (int i = 0; i < stuecke; ++i) {
        const qreal t1 = start + i * schritt;
        const qreal t2 = t1 + schritt;
        const QPointF c1 = aufEllipse(std::cos(t1) - k * std::sin(t1), std::sin(t1) + k * std::cos(t1));
        const QPointF c2 = aufEllipse(std::cos(t2) + k * std::sin(t2), std::sin(t2) - k * std::cos(t2));
        // The last piece ends on the given point itself, so rounding leaves no gap before the next
        // command.
        const QPointF ende = i + 1 == stuecke ? nach : aufEllipse(std::cos(t2), std::sin(t2));
        pfad.cubicTo(c1, c2, ende);
    }
}

} // namespace

QPainterPath svgPfadLesen(std::string_view daten) {
    QPainterPath pfad;
    Leser leser(daten);
    QPointF aktuell;
    QPointF figurAnfang;
    QPointF letzterStuetzpunkt;
    char letzter = 0;
    while (!leser.amEnde()) {
        // Numbers without a command repeat the last one, but never a close.
        const bool wiederholt = leser.zahlFolgt();
        char befehl = wiederholt ? letzter : leser.befehl();
        if (befehl == 0 || (wiederholt && (befehl == 'Z' || befehl == 'z')))
            leser.kaputt();
        const bool relativ = std::islower(static_cast<unsigned char>(befehl));
        // Fixed before the cases change `aktuell`: all three points of a relative curve count from
        // where the command began.
        const QPointF basis = relativ ? aktuell : QPointF();
        switch (std::toupper(static_cast<unsigned char>(befehl))) {
        case 'M':
            aktuell = basis + leser.punkt();
            figurAnfang = aktuell;
            pfad.moveTo(aktuell);
            // Further pairs after a move are lines.
            befehl = relativ ? 'l' : 'L';
            break;
        case 'L':
            aktuell = basis + leser.punkt();
            pfad.lineTo(aktuell);
            break;
        case 'C': {
            const QPointF c1 = basis + leser.punkt();
            letzterStuetzpunkt = basis + leser.punkt();
            aktuell = basis + leser.punkt();
            pfad.cubicTo(c1, letzterStuetzpunkt, aktuell);
            break;
        }
        case 'S': {
            const char vorher = static_cast<char>(std::toupper(static_cast<unsigned char>(letzter)));
            // Mirrors the previous curve's second control point at the current point for a smooth
            // join: (8, 6) at (10, 10) gives (12, 14). After another command there is nothing to
            // mirror.
            const QPointF c1 = vorher == 'C' || vorher == 'S' ? 2 * aktuell - letzterStuetzpunkt : aktuell;
            letzterStuetzpunkt = basis + leser.punkt();
            aktuell = basis + leser.punkt();
            pfad.cubicTo(c1, letzterStuetzpunkt, aktuell);
            break;
        }
        case 'Z':
            pfad.closeSubpath();
            // A relative command after a close counts from the figure's start: "m10 10 l5 0 z m0
            // 20" moves to (10, 30).
            aktuell = figurAnfang;
            break;
        default:
            // Only the relative arc is read here; an absolute "A" and other letters throw.
            if (befehl != 'a')
                leser.kaputt();
            const qreal rx = leser.zahl();
            const qreal ry = leser.zahl();
            const qreal drehung = leser.zahl();
            const bool gross = leser.flagge();
            const bool uhrzeigersinn = leser.flagge();
            const QPointF ziel = aktuell + leser.punkt();
            bogen(pfad, aktuell, rx, ry, drehung, gross, uhrzeigersinn, ziel);
            aktuell = ziel;
            break;
        }
        // Stored after the switch, so a move is remembered as the line command it has become.
        letzter = befehl;
    }
    return pfad;
}

} // namespace Ordavin::Themes
