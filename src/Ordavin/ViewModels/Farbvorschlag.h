#pragma once

#include "Satzzeile.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <string>

namespace Ordavin::ViewModels {

/// A text colour the designer suggests: its name, its value "#rrggbb" and the colour of its swatch,
/// parsed from the value.
struct Farbvorschlag {
    std::string Name;
    std::string Wert;
    QColor Pinsel;

    Farbvorschlag(std::string name, std::string wert)
        : Name(std::move(name)), Wert(std::move(wert)), Pinsel(QColor::fromString(Wert)) {}

    bool operator==(const Farbvorschlag&) const = default;
};

/// The colour suggestion as the designer's swatches show it; the colour command takes the row.
class FarbvorschlagZeile : public QObject, public Satzzeile<Farbvorschlag> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString wert READ wert CONSTANT FINAL)
    Q_PROPERTY(QColor pinsel READ pinsel CONSTANT FINAL)

public:
    explicit FarbvorschlagZeile(Farbvorschlag vorschlag) : Satzzeile(std::move(vorschlag)) {}

    QString name() const { return text(satz().Name); }
    QString wert() const { return text(satz().Wert); }
    QColor pinsel() const { return satz().Pinsel; }
};

} // namespace Ordavin::ViewModels

// The swatch prints as the colour it shows.
inline void PrintValue(std::string& out, const QColor& farbe) {
    out += farbe.name().toStdString();
}

template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::Farbvorschlag> {
    using F = Ordavin::ViewModels::Farbvorschlag;
    static constexpr std::string_view Name = "Farbvorschlag";
    static constexpr auto Members =
        std::tuple{Member("Name", &F::Name), Member("Wert", &F::Wert), Member("Pinsel", &F::Pinsel)};
};
