/*
 * Feeds an element's type, classes and states to the cascade and keeps the values that come back.
 * The setters drop unchanged input and end in eingabeNeu, which recomputes at once or, while QML
 * builds the object, leaves that to componentComplete. After each run neuBerechnen emits
 * geaendert, to which the elements inside listen, so a change runs down the tree. The getters read
 * the stored values and climb to the enclosing element where text colour or font is missing.
 */
#include "Stil.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <limits>
#include <vector>

namespace Ordavin::Themes {

namespace {

// Chains of enclosing elements are shallow; the limit only guards against a chain that loops.
constexpr int TiefsteUmgebung = 32;

/// The window's values, which every outermost element inherits.
const Stilwerte& fensterwerte() {
    // Computed once for the whole program. The colours in it are still keys, so the stored values
    // stay right when the variant changes.
    static const Stilwerte werte = [] {
        const Knoten fenster{QStringLiteral("Window"), {}, 0, false, false};
        return Stile::aufloesen(std::span(&fenster, 1));
    }();
    return werte;
}

/// The first family of the list that this machine has; "monospace" names the system's fixed-width font.
QString vorhandeneFamilie(std::string_view liste) {
    const auto familien = QFontDatabase::families();
    // The order of the list is the order of preference: where only Consolas and Menlo are
    // installed, Consolas is taken.
    for (const auto& eintrag : QString::fromLatin1(liste).split(QLatin1Char(','))) {
        const auto name = eintrag.trimmed();
        if (name == QLatin1String("monospace"))
            return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (familien.contains(name, Qt::CaseInsensitive))
            return name;
    }
    // Reached only by a list that neither names an installed family nor contains "monospace".
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QColor farbeAus(const Stilwert& wert) {
    if (const auto* schluessel = std::get_if<Farbschluessel>(&wert))
        return Farben::instanz().farbe(*schluessel);
    if (const auto* fest = std::get_if<FesteFarbe>(&wert))
        return QColor::fromRgba(fest->rgba);
    // A value that is no colour gives an invalid QColor, not a transparent one.
    return {};
}

} // namespace

Stil::Stil(QObject* parent) : QObject(parent) {
    // The stored values hold colour keys that are looked up at each read, so a new variant needs
    // no new cascade, only the signal that makes QML read again.
    connect(&Farben::instanz(), &Farben::varianteGeaendert, this, &Stil::geaendert);
    neuBerechnen();
}

void Stil::setTyp(const QString& typ) {
    if (m_knoten.typ == typ)
        return;
    m_knoten.typ = typ;
    eingabeNeu();
}

void Stil::setKlassen(const QString& klassen) {
    if (m_klassen == klassen)
        return;
    // The text is kept as given for the getter; the cascade works on the split list, where double
    // spaces leave no empty class.
    m_klassen = klassen;
    m_knoten.klassen = klassen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    eingabeNeu();
}

void Stil::setZustand(unsigned zustand, bool an) {
    if (hat(zustand) == an)
        return;
    // The toggle sets or clears correctly only because the check above has shown that the state
    // differs. It expects a single flag.
    m_knoten.zustaende ^= zustand;
    eingabeNeu();
}

void Stil::setErstes(bool erstes) {
    if (m_knoten.erstes == erstes)
        return;
    m_knoten.erstes = erstes;
    eingabeNeu();
}

void Stil::setLetztes(bool letztes) {
    if (m_knoten.letztes == letztes)
        return;
    m_knoten.letztes = letztes;
    eingabeNeu();
}

void Stil::setUmgebung(Stil* umgebung) {
    if (m_umgebung == umgebung)
        return;
    // Must come before the assignment, while m_umgebung still names the old element; otherwise
    // that one would go on triggering recomputation here.
    if (m_umgebung)
        disconnect(m_umgebung, &Stil::geaendert, this, &Stil::neuBerechnen);
    m_umgebung = umgebung;
    // Rules that name an ancestor's state, and inherited values, change with the enclosing element.
    if (m_umgebung)
        connect(m_umgebung, &Stil::geaendert, this, &Stil::neuBerechnen);
    eingabeNeu();
}

void Stil::classBegin() {
    m_imAufbau = true;
}

void Stil::componentComplete() {
    // Cleared first, so that inputs changed by the signal below are computed at once again.
    m_imAufbau = false;
    neuBerechnen();
}

void Stil::eingabeNeu() {
    emit eingabeGeaendert();
    // While QML sets the inputs one by one, the cascade waits for the last.
    if (!m_imAufbau)
        neuBerechnen();
}

void Stil::neuBerechnen() {
    std::vector<Knoten> pfad{m_knoten};
    const Stil* vorfahr = m_umgebung;
    // Each ancestor goes in front, so the path runs from the outermost element to this one, which
    // the cascade takes as the element to style.
    for (int tiefe = 0; vorfahr && tiefe < TiefsteUmgebung; ++tiefe, vorfahr = vorfahr->m_umgebung)
        pfad.insert(pfad.begin(), vorfahr->m_knoten);
    m_werte = Stile::aufloesen(pfad);
    emit geaendert();
}

std::optional<QColor> Stil::farbe(Eigenschaft eigenschaft) const {
    const auto gefunden = m_werte.find(eigenschaft);
    if (gefunden == m_werte.end())
        return std::nullopt;
    return farbeAus(gefunden->second);
}

QColor Stil::hintergrund() const {
    return farbe(Eigenschaft::Hintergrund).value_or(QColor(Qt::transparent));
}

QColor Stil::vordergrund() const {
    if (const auto eigene = farbe(Eigenschaft::Vordergrund))
        return *eigene;
    if (m_umgebung)
        return m_umgebung->vordergrund();
    // The rule for "Window" sets text colour and font size; without them at() would throw here and
    // in schriftgroesse.
    return farbeAus(fensterwerte().at(Eigenschaft::Vordergrund));
}

QColor Stil::randfarbe() const {
    return farbe(Eigenschaft::Randfarbe).value_or(QColor(Qt::transparent));
}

qreal Stil::maxBreite() const {
    return wert<qreal>(Eigenschaft::MaxBreite).value_or(std::numeric_limits<qreal>::infinity());
}

qreal Stil::schriftgroesse() const {
    if (const auto eigene = wert<qreal>(Eigenschaft::Schriftgroesse))
        return *eigene;
    if (m_umgebung)
        return m_umgebung->schriftgroesse();
    return std::get<qreal>(fensterwerte().at(Eigenschaft::Schriftgroesse));
}

int Stil::schriftgewicht() const {
    // The table keeps weights as floating-point numbers, such as 600.0, so the value is read as
    // qreal and then cast.
    if (const auto eigenes = wert<qreal>(Eigenschaft::Schriftgewicht))
        return static_cast<int>(*eigenes);
    if (m_umgebung)
        return m_umgebung->schriftgewicht();
    return QFont::Normal;
}

QString Stil::schriftfamilie() const {
    if (const auto liste = wert<std::string_view>(Eigenschaft::Schriftfamilie))
        return vorhandeneFamilie(*liste);
    if (m_umgebung)
        return m_umgebung->schriftfamilie();
    return QGuiApplication::font().family();
}

QFont Stil::schrift() const {
    QFont schrift(schriftfamilie());
    // The theme's sizes are device-independent pixels of 1/96 inch; points are 1/72 inch.
    schrift.setPointSizeF(schriftgroesse() * 72.0 / 96.0);
    // For 14 pixels the size above comes to 10.5 points.
    schrift.setWeight(static_cast<QFont::Weight>(schriftgewicht()));
    return schrift;
}

int Stil::ausrichtung() const {
    int flaggen = 0;
    if (wert<bool>(Eigenschaft::HorizontalMittig).value_or(false))
        flaggen |= Qt::AlignHCenter;
    if (wert<bool>(Eigenschaft::VertikalMittig).value_or(false))
        flaggen |= Qt::AlignVCenter;
    // Both flags can be set together, as for StackPanel.leer, which is centred both ways.
    return flaggen;
}

Schatten Stil::schatten() const {
    const auto gefunden = m_werte.find(Eigenschaft::Schattenwurf);
    if (gefunden == m_werte.end())
        return {};
    // KartenSchatten is only a marker: the shadow itself comes from Farben at the time of reading.
    // Anything else stored under this property must be a Schatten, or std::get throws.
    if (std::holds_alternative<KartenSchatten>(gefunden->second))
        return Farben::instanz().schattenKarte();
    return std::get<Schatten>(gefunden->second);
}

} // namespace Ordavin::Themes
