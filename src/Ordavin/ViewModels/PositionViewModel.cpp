/*
 * Holds one prescription line while it is edited: the typed amount stays as text beside the value
 * read from it, so faulty input remains visible with its reason. A change by the user updates text
 * and value, then calls the owner's callback, then notifies the view. The model line itself stays
 * untouched; the edited state is put together only on request.
 */
#include "PositionViewModel.h"

#include <Velmora.Core/GermanFormat.h>

namespace Ordavin::ViewModels {

using Velmora::Core::Dezimal;

// The initialisers build on each other: the amount is read from the text, and the text from the
// model line, so the members must stay declared in that order.
PositionViewModel::PositionViewModel(Kern::Modell::Position position, std::optional<std::string> rezeptur,
                                     bool warnung, Aenderung geaendert, Entfernung entfernen,
                                     Befehl::Fehlerziel fehlerziel, QObject* parent)
    : ViewModel(parent), m_position(std::move(position)), m_rezeptur(std::move(rezeptur)), m_warnung(warnung),
      m_geaendert(std::move(geaendert)), m_entfernen(std::move(entfernen)),
      m_fehlerziel(std::move(fehlerziel)), m_mengeText(MengeZeigen(m_position.Menge)),
      m_menge(MengeAus(m_mengeText)),
      m_hinweis(QString::fromStdString(m_position.Hinweis.value_or(std::string()))) {}

namespace {

/// The typed number without the upper bound.
std::optional<Dezimal> ZahlLesen(const QString& text) {
    // "2.5" and "2,5" both become "2,5" here; the loop turns the comma into the point the parser
    // gets. "1.234,5" ends up with two commas and is refused.
    const QString zahl = QString(text).replace(u'.', u',').trimmed();
    // One sign, before or after the number.
    bool negativ = false;
    qsizetype anfang = 0;
    qsizetype ende = zahl.size();
    // Only one sign is taken off: in "-5-" the second one reaches the loop and makes the text
    // invalid.
    if (ende > 0 && (zahl.front() == u'+' || zahl.front() == u'-')) {
        negativ = zahl.front() == u'-';
        anfang = 1;
    } else if (ende > 0 && (zahl.back() == u'+' || zahl.back() == u'-')) {
        negativ = zahl.back() == u'-';
        ende -= 1;
    }
    std::string ziffern;
    bool komma = false;
    bool ziffer = false;
    for (qsizetype i = anfang; i < ende; ++i) {
        const QChar c = zahl[i];
        if (c == u',' && !komma) {
            komma = true;
            ziffern += '.';
        } else if (c >= u'0' && c <= u'9') {
            ziffer = true;
            ziffern += static_cast<char>(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    // A sign or comma alone, like empty text, has no digit and is no number.
    if (!ziffer)
        return std::nullopt;
    try {
        const auto menge = Dezimal::Parse(ziffern);
        // "-0" passes as zero, while "-0,5" is refused.
        if (negativ && !menge.IsZero())
            return std::nullopt;
        return menge;
    } catch (const Velmora::Core::DezimalFehler&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Dezimal> PositionViewModel::MengeLesen(const QString& text) {
    const auto menge = ZahlLesen(text);
    // The bound is inclusive: 99999 is taken, 100000 is not.
    if (menge && *menge > Dezimal(HoechsteMenge))
        return std::nullopt;
    return menge;
}

std::optional<std::string> PositionViewModel::MengeFehler() const {
    if (!mengeFehlerhaft())
        return std::nullopt;
    const std::string name = m_position.Name;
    // The amount was refused, so text that still reads as a number can only lie above the bound.
    if (ZahlLesen(m_mengeText))
        return "Die Menge bei " + name + " ist zu groß; höchstens " +
               Velmora::Core::GermanFormat::Amount(Dezimal(HoechsteMenge)) + " sind möglich.";
    return "Die Menge bei " + name + " ist keine Zahl.";
}

QString PositionViewModel::MengeZeigen(const std::optional<Dezimal>& menge) {
    return menge ? QString::fromStdString(Velmora::Core::GermanFormat::Amount(*menge)) : QString();
}

// Empty and faulty text both give a line without an amount; MengeFehler tells the two apart. A
// hint of blanks alone becomes none.
Kern::Modell::Position PositionViewModel::AlsPosition() const {
    auto position = m_position;
    position.Menge = m_menge;
    const auto hinweis = m_hinweis.trimmed();
    position.Hinweis = hinweis.isEmpty() ? std::nullopt : std::optional(hinweis.toStdString());
    return position;
}

// With 0.333 stored the field shows "0,33", and typing exactly that again brings back 0.333;
// "0,330" gives 0.33.
std::optional<Dezimal> PositionViewModel::MengeAus(const QString& text) const {
    auto menge = MengeLesen(text);
    // The text shows the stored amount rounded to two places: while it is unchanged, the amount is the
    // stored one, digit for digit.
    if (menge && m_position.Menge && text == MengeZeigen(m_position.Menge))
        return m_position.Menge;
    return menge;
}

void PositionViewModel::SetWarnung(bool warnung) {
    setzen(m_warnung, warnung, &PositionViewModel::warnungChanged);
}

void PositionViewModel::setMengeText(const QString& text) {
    if (text == m_mengeText)
        return;
    m_mengeText = text;
    // The value must follow the text before the callback runs, or an owner adding up amounts there
    // would read the old one.
    m_menge = MengeAus(text);
    // The prescription's totals follow before the line announces its own change.
    if (m_geaendert)
        m_geaendert();
    emit mengeTextChanged();
    emit mengeFehlerhaftChanged();
}

void PositionViewModel::setHinweis(const QString& text) {
    if (text == m_hinweis)
        return;
    m_hinweis = text;
    if (m_geaendert)
        m_geaendert();
    emit hinweisChanged();
}

// The command is created on first use and then reused; as a child of the line it goes with it.
Befehl* PositionViewModel::entfernenCommand() {
    if (!m_entfernenCommand) {
        auto ziel = m_fehlerziel;
        // An empty target is replaced by one that does nothing, so the command gets a callable one
        // in either case.
        if (!ziel)
            ziel = [](const QString&) {};
        m_entfernenCommand = Befehl::sync(
            [this] {
                if (m_entfernen)
                    m_entfernen(this);
            },
            std::move(ziel), {}, this);
    }
    return m_entfernenCommand;
}

} // namespace Ordavin::ViewModels
