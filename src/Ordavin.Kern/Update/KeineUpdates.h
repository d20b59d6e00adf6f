#pragma once

#include "IUpdateQuelle.h"

namespace Ordavin::Kern::Update {

/// The update source of a program without a desktop lifetime: never updates, never changes, ignores
/// requests.
class KeineUpdates : public IUpdateQuelle {
public:
    /// The one shared instance.
    static KeineUpdates& Instanz();

    Velmora::Selbstupdate::UpdateStatus Status() const override;
    void JetztPruefen() override {}
    void JetztEinspielen() override {}

private:
    KeineUpdates() = default;
};

} // namespace Ordavin::Kern::Update
