#pragma once

#include "Satzzeile.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <string>

namespace Ordavin::ViewModels {

/// A print variable the designer offers for text blocks: its group heading, its label and the
/// expression that goes into the text.
struct Platzhalter {
    std::string Gruppe;
    std::string Name;
    std::string Ausdruck;

    bool operator==(const Platzhalter&) const = default;
};

/// The placeholder as the designer's list shows it; the append command takes the row.
class PlatzhalterZeile : public QObject, public Satzzeile<Platzhalter> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString gruppe READ gruppe CONSTANT FINAL)
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString ausdruck READ ausdruck CONSTANT FINAL)

public:
    explicit PlatzhalterZeile(Platzhalter platzhalter) : Satzzeile(std::move(platzhalter)) {}

    QString gruppe() const { return text(satz().Gruppe); }
    QString name() const { return text(satz().Name); }
    QString ausdruck() const { return text(satz().Ausdruck); }
};

} // namespace Ordavin::ViewModels

template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::Platzhalter> {
    using P = Ordavin::ViewModels::Platzhalter;
    static constexpr std::string_view Name = "Platzhalter";
    static constexpr auto Members =
        std::tuple{Member("Gruppe", &P::Gruppe), Member("Name", &P::Name), Member("Ausdruck", &P::Ausdruck)};
};
