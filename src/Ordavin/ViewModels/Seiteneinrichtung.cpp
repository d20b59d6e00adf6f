/*
 * Applies changes to the page setup and decides what each one sets off. The setters store through
 * setzen, which also sends the signals, and those for paper, margins and font plan a preview only
 * when it returns true. Name and default flag plan none. The subtitle is put together from name,
 * format and orientation, so the setters of these three announce it as well.
 */
#include "Seiteneinrichtung.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>

namespace Ordavin::ViewModels {

// The order of the formats is binding: untertitel casts the index to Papierformat, so an index
// chosen from this list names the right paper only if both follow the same order.
Seiteneinrichtung::Seiteneinrichtung(std::function<void()> vorschauPlanen, QObject* parent)
    : ViewModel(parent), m_vorschauPlanen(std::move(vorschauPlanen)),
      m_formate{QStringLiteral("A5 (148 × 210 mm)"), QStringLiteral("A4 (210 × 297 mm)"),
                QStringLiteral("A6 (105 × 148 mm)")},
      m_schriftvorschlaege{QStringLiteral("Arial"),           QStringLiteral("Calibri"),
                           QStringLiteral("Helvetica"),       QStringLiteral("Segoe UI"),
                           QStringLiteral("Times New Roman"), QStringLiteral("Georgia"),
                           QStringLiteral("Verdana")} {}

void Seiteneinrichtung::setName(const QString& wert) {
    setzen(m_name, wert, &Seiteneinrichtung::nameChanged, &Seiteneinrichtung::untertitelChanged);
}

// A name of blanks alone counts as none and hides format and orientation too. Otherwise " Praxis "
// in landscape, with a format named A5, gives „Praxis“ · A5 quer; only the subtitle is trimmed,
// not the stored name.
QString Seiteneinrichtung::untertitel() const {
    const auto name = m_name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Neue Vorlage");
    const auto format =
        Kern::Druck::Papierformate::Name(static_cast<Kern::Modell::Papierformat>(m_formatIndex));
    return QStringLiteral("„") + name + QStringLiteral("“ · ") + QString::fromStdString(format) +
           (m_querformat ? QStringLiteral(" quer") : QString());
}

void Seiteneinrichtung::setFormatIndex(int wert) {
    if (setzen(m_formatIndex, wert, &Seiteneinrichtung::formatIndexChanged,
               &Seiteneinrichtung::untertitelChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setQuerformat(bool wert) {
    if (setzen(m_querformat, wert, &Seiteneinrichtung::querformatChanged,
               &Seiteneinrichtung::untertitelChanged))
        m_vorschauPlanen();
}

// An empty margin is a value like any other here: clearing a set margin is a change and plans a
// preview.
void Seiteneinrichtung::setRandOben(const std::optional<Dezimal>& wert) {
    if (setzen(m_randOben, wert, &Seiteneinrichtung::randObenChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setRandUnten(const std::optional<Dezimal>& wert) {
    if (setzen(m_randUnten, wert, &Seiteneinrichtung::randUntenChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setRandLinks(const std::optional<Dezimal>& wert) {
    if (setzen(m_randLinks, wert, &Seiteneinrichtung::randLinksChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setRandRechts(const std::optional<Dezimal>& wert) {
    if (setzen(m_randRechts, wert, &Seiteneinrichtung::randRechtsChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setSchriftart(const QString& wert) {
    if (setzen(m_schriftart, wert, &Seiteneinrichtung::schriftartChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setGrundschrift(const std::optional<Dezimal>& wert) {
    if (setzen(m_grundschrift, wert, &Seiteneinrichtung::grundschriftChanged))
        m_vorschauPlanen();
}

void Seiteneinrichtung::setStandard(bool wert) {
    setzen(m_standard, wert, &Seiteneinrichtung::standardChanged);
}

} // namespace Ordavin::ViewModels
