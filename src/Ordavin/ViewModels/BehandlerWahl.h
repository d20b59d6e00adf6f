#pragma once

#include "Satzzeile.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace Ordavin::ViewModels {

/// One choice of the practice's default practitioner; no id for "keine Vorgabe".
struct BehandlerWahl {
    std::optional<std::string> Id;
    std::string Name;

    bool operator==(const BehandlerWahl&) const = default;
};

/// The default-practitioner choice as the practice page's list shows it.
class BehandlerWahlZeile : public QObject, public Satzzeile<BehandlerWahl> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)

public:
    explicit BehandlerWahlZeile(BehandlerWahl wahl) : Satzzeile(std::move(wahl)) {}

    QString name() const { return text(satz().Name); }
};

} // namespace Ordavin::ViewModels

template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::BehandlerWahl> {
    using B = Ordavin::ViewModels::BehandlerWahl;
    static constexpr std::string_view Name = "BehandlerWahl";
    static constexpr auto Members = std::tuple{Member("Id", &B::Id), Member("Name", &B::Name)};
};
