#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <optional>

namespace Ordavin::Kern::Druck {

/// The look of text. Unset members come from the surrounding style, so a style set on a container holds
/// for everything inside it until an inner one overrides a member.
struct TextStil {
    std::optional<double> Groesse;       // points
    std::optional<QStringList> Familien; // ordered: each character comes from the first family that has it
    std::optional<QColor> Farbe;
    std::optional<int> Gewicht; // 400 normal, 600 semi-bold, 700 bold
    std::optional<bool> Kursiv;
    std::optional<double> Zeilenhoehe; // multiple of the font's natural line height

    /// This style with every member that `innen` sets taken from there.
    TextStil Mit(const TextStil& innen) const;
    bool operator==(const TextStil&) const = default;
    /// The font of this style at its size in points, laid out without hinting so that line breaks
    /// are the same on every device.
    QFont Schrift() const;
};

} // namespace Ordavin::Kern::Druck
