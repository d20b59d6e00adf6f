#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace Ordavin::ViewModels {

/// One template choice of the print dialog; no layout stands for the fixed standard template.
struct VorlageEintrag {
    std::optional<Kern::Modell::Drucklayout> Layout;
    std::string Name;

    bool operator==(const VorlageEintrag&) const = default;
};

/// The template choice as the print dialog's list shows it.
class VorlageZeile : public QObject, public Satzzeile<VorlageEintrag> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)

public:
    explicit VorlageZeile(VorlageEintrag eintrag) : Satzzeile(std::move(eintrag)) {}

    QString name() const { return text(satz().Name); }
};

} // namespace Ordavin::ViewModels

template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::VorlageEintrag> {
    using V = Ordavin::ViewModels::VorlageEintrag;
    static constexpr std::string_view Name = "VorlageEintrag";
    static constexpr auto Members = std::tuple{Member("Layout", &V::Layout), Member("Name", &V::Name)};
};
