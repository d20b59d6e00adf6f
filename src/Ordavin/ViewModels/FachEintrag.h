#pragma once

#include "Satzzeile.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace Ordavin::ViewModels {

/// One tray choice of the print dialog. `Kennung` goes into the print job; none leaves the printer's
/// own setting.
struct FachEintrag {
    std::optional<std::string> Kennung;
    std::string Name;

    bool operator==(const FachEintrag&) const = default;
};

/// The tray choice as the print dialog's list shows it.
class FachZeile : public QObject, public Satzzeile<FachEintrag> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)

public:
    explicit FachZeile(FachEintrag eintrag) : Satzzeile(std::move(eintrag)) {}

    QString name() const { return text(satz().Name); }
};

} // namespace Ordavin::ViewModels

template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::FachEintrag> {
    using F = Ordavin::ViewModels::FachEintrag;
    static constexpr std::string_view Name = "FachEintrag";
    static constexpr auto Members = std::tuple{Member("Kennung", &F::Kennung), Member("Name", &F::Name)};
};
