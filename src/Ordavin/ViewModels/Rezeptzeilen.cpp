/*
 * Keeps a prescription's editable lines in step with the model positions, the formula references,
 * the hints and the totals. PositionenSetzen wraps each model position in a PositionViewModel
 * whose callbacks lead back to PositionGeaendert and Entfernen; AktuellePositionen turns the lines
 * into model positions again, and the sum, the total and the pruning of references work from that
 * result. Rebuilding, editing and removing all end in PositionGeaendert, which filters the hints,
 * sends the signals and tells the editor. The formula references must be in place before the lines
 * are built, because their names are looked up then.
 */
#include "Rezeptzeilen.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <algorithm>

namespace Ordavin::ViewModels {

using Kern::Bibliothek::IBibliothek;
using Kern::Dokumente::Bearbeitung;
using Kern::Dokumente::RezeptText;
using Kern::Modell::Position;
using Kern::Modell::RezepturVerweis;
using Velmora::Core::Dezimal;

namespace {

// PositionGeaendert tells complaints about an amount from other hints by this beginning. It has to
// match how the texts from MengeFehler start; a complaint worded otherwise would stay after the
// correction.
const auto MengenAnfang = QStringLiteral("Die Menge bei ");

} // namespace

// The list gets this object as its QObject parent, which frees it, so the plain pointer needs no
// delete.
Rezeptzeilen::Rezeptzeilen(Bibliotheksquelle bibliothek, Befehl::Fehlerziel fehlerziel,
                           std::function<void()> geaendertMelden, QObject* parent)
    : ViewModel(parent), m_bibliothek(std::move(bibliothek)), m_fehlerziel(std::move(fehlerziel)),
      m_geaendertMelden(std::move(geaendertMelden)), m_positionen(new Liste<PositionViewModel>(this)) {}

bool Rezeptzeilen::Warnung(IBibliothek* bibliothek, const Position& position) {
    if (!position.DokumentId || !bibliothek)
        return false;
    // A failed lookup counts as no caution, so one article that can't be read does not stop
    // PositionenSetzen from building the other lines.
    try {
        const auto artikel = bibliothek->Artikel(*position.DokumentId);
        return artikel && artikel->Warnung;
    } catch (...) {
        return false;
    }
}

std::vector<Position> Rezeptzeilen::AktuellePositionen() const {
    std::vector<Position> positionen;
    positionen.reserve(static_cast<std::size_t>(m_positionen->anzahl()));
    for (int i = 0; i < m_positionen->anzahl(); ++i)
        positionen.push_back(m_positionen->at(i)->AlsPosition());
    return positionen;
}

void Rezeptzeilen::PositionenSetzen(const std::vector<Position>& positionen) {
    // Fetched once for all lines. If the source throws, the pointer stays null and Warnung answers
    // false for each line.
    std::shared_ptr<IBibliothek> bibliothek;
    try {
        bibliothek = m_bibliothek();
    } catch (...) {
        // Without a library no line carries a caution mark.
    }
    // The new lines are built completely before the list is touched, so an exception on the way
    // leaves the old lines standing.
    std::vector<std::unique_ptr<PositionViewModel>> zeilen;
    zeilen.reserve(positionen.size());
    for (const auto& position : positionen) {
        // Stays empty when the line comes from no formula or when m_rezepturen has no reference
        // with that id; the line is built all the same.
        std::optional<std::string> rezeptur;
        if (position.AusRezeptur) {
            const auto verweis =
                std::find_if(m_rezepturen.begin(), m_rezepturen.end(),
                             [&](const RezepturVerweis& r) { return r.DokumentId == *position.AusRezeptur; });
            if (verweis != m_rezepturen.end())
                rezeptur = verweis->Name;
        }
        zeilen.push_back(std::make_unique<PositionViewModel>(
            position, std::move(rezeptur), Warnung(bibliothek.get(), position),
            [this] { PositionGeaendert(); }, [this](PositionViewModel* zeile) { Entfernen(zeile); },
            m_fehlerziel));
    }
    m_positionen->ersetzen(std::move(zeilen));
    PositionGeaendert();
}

void Rezeptzeilen::PositionGeaendert() {
    // A corrected amount takes its complaint away at once; the other hints stay.
    QStringList bleiben;
    // A hint stays if it is no complaint about an amount, or if some line still reports exactly
    // this text. When a wrong amount is replaced by another wrong one with a different text, the
    // old complaint goes and the new one is not added here.
    for (const auto& hinweis : m_hinweise) {
        bool gilt = !hinweis.startsWith(MengenAnfang);
        for (int i = 0; !gilt && i < m_positionen->anzahl(); ++i)
            if (const auto fehler = m_positionen->at(i)->MengeFehler())
                gilt = hinweis == QString::fromStdString(*fehler);
        if (gilt)
            bleiben << hinweis;
    }
    setzen(m_hinweise, bleiben, &Rezeptzeilen::hinweiseChanged);
    // The sum listens to this signal. The total has its own, since it also changes with the number
    // of daily doses.
    emit positionenGeaendert();
    emit gesamtChanged();
    m_geaendertMelden();
}

// Reached from the line's own callback, so the pointer is only compared and not used after the
// removal. For a line that is not in the list, the references are still pruned and a change is
// still reported.
void Rezeptzeilen::Entfernen(PositionViewModel* position) {
    for (int i = 0; i < m_positionen->anzahl(); ++i) {
        if (m_positionen->at(i) != position)
            continue;
        m_positionen->entfernen(i);
        break;
    }
    // A reference stays as long as one remaining line comes from it. With two lines from formula A
    // and one from B, removing B's line drops B, while removing one of A's lines keeps A. This
    // must follow the removal, or the removed line would still count.
    std::vector<RezepturVerweis> bleiben;
    const auto positionen = AktuellePositionen();
    for (const auto& verweis : m_rezepturen)
        if (std::any_of(positionen.begin(), positionen.end(),
                        [&](const Position& p) { return p.AusRezeptur == verweis.DokumentId; }))
            bleiben.push_back(verweis);
    m_rezepturen = std::move(bleiben);
    PositionGeaendert();
}

// The order matters: PositionenSetzen reads the formula names from m_rezepturen, and it filters
// the hints through PositionGeaendert. Shown last, the new hints replace the old ones without
// passing that filter.
void Rezeptzeilen::Anwenden(const Bearbeitung& bearbeitung) {
    m_rezepturen = bearbeitung.Rezepturen;
    PositionenSetzen(bearbeitung.Positionen);
    HinweiseZeigen(bearbeitung.Hinweise);
    m_geaendertMelden();
}

std::optional<std::string> Rezeptzeilen::Summe() const {
    return RezeptText::Summe(AktuellePositionen());
}

// Zero and negative numbers are stored too; Gesamt shows no total for them.
void Rezeptzeilen::SetAnzahlTagesdosen(const std::optional<Dezimal>& anzahl) {
    if (!setzen(m_anzahlTagesdosen, anzahl, &Rezeptzeilen::anzahlTagesdosenChanged,
                &Rezeptzeilen::gesamtChanged))
        return;
    m_geaendertMelden();
}

QVariant Rezeptzeilen::anzahlTagesdosenWert() const {
    return m_anzahlTagesdosen ? QVariant(m_anzahlTagesdosen->ToDouble()) : QVariant();
}

// Undefined, null and anything that does not convert to a number clear the value: the text "7"
// gives 7, the text "abc" gives none.
void Rezeptzeilen::setAnzahlTagesdosenWert(const QVariant& wert) {
    bool zahl = false;
    const double anzahl = wert.toDouble(&zahl);
    SetAnzahlTagesdosen(wert.isValid() && !wert.isNull() && zahl
                            ? std::optional(Dezimal::FromDouble(anzahl, 15))
                            : std::nullopt);
}

// Multiplies each amount by the daily doses and sums up the results as Summe does: amounts of 3
// and 2 with 7 doses enter the sum as 21 and 14. The scaling works on copies, so the lines keep
// their daily amounts; positions without an amount pass through unchanged.
std::optional<std::string> Rezeptzeilen::Gesamt() const {
    if (!m_anzahlTagesdosen || m_anzahlTagesdosen->IsNegative() || m_anzahlTagesdosen->IsZero())
        return std::nullopt;
    try {
        auto positionen = AktuellePositionen();
        for (auto& position : positionen)
            if (position.Menge)
                position.Menge = *position.Menge * *m_anzahlTagesdosen;
        const auto summe = RezeptText::Summe(positionen);
        if (!summe)
            return std::nullopt;
        return m_anzahlTagesdosen->Format(0, ',') + " Tagesdosen: " + *summe;
    } catch (const Velmora::Core::DezimalFehler&) {
        // A total beyond the decimal range is no total to show.
        return std::nullopt;
    }
}

void Rezeptzeilen::HinweiseZeigen(const std::vector<std::string>& texte) {
    QStringList hinweise;
    for (const auto& text : texte)
        hinweise << QString::fromStdString(text);
    setzen(m_hinweise, hinweise, &Rezeptzeilen::hinweiseChanged);
}

void Rezeptzeilen::HinweiseSchliessen() {
    HinweiseZeigen({});
}

} // namespace Ordavin::ViewModels
