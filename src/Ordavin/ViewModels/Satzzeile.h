#pragma once

#include <QString>
#include <optional>
#include <string>
#include <utility>

namespace Ordavin::ViewModels {

/// The record that a row shows, mixed into the row's QObject after it:
/// `class EmpfaengerZeile : public QObject, public Satzzeile<Empfaenger>`. QObject comes first, so that
/// QML's type information sees the row as the QObject it is. The record never changes for the row's
/// life, and the row exposes its members through READ-only CONSTANT properties, so a view can show them
/// but not write them.
template <typename Satz> class Satzzeile {
public:
    explicit Satzzeile(Satz satz) : m_satz(std::move(satz)) {}

    const Satz& satz() const { return m_satz; }

protected:
    static QString text(const std::string& text) { return QString::fromStdString(text); }
    /// An absent text reads as an empty text in QML.
    static QString text(const std::optional<std::string>& text) {
        return text ? QString::fromStdString(*text) : QString();
    }

private:
    const Satz m_satz;
};

} // namespace Ordavin::ViewModels
