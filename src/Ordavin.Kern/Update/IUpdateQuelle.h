#pragma once

#include <Velmora.Selbstupdate/Ereignis.h>
#include <Velmora.Selbstupdate/UpdateStatus.h>

namespace Ordavin::Kern::Update {

/// What the user interface sees of the self-update.
class IUpdateQuelle {
public:
    virtual ~IUpdateQuelle() = default;

    virtual Velmora::Selbstupdate::UpdateStatus Status() const = 0;

    /// Raised after the status changed, on any thread; receivers that touch the UI post to its thread.
    Velmora::Selbstupdate::Ereignis<> StatusGeaendert;

    /// Asks for a check at once.
    virtual void JetztPruefen() = 0;
    /// Asks for an update to be applied now: check, then apply as soon as no job runs.
    virtual void JetztEinspielen() = 0;
};

} // namespace Ordavin::Kern::Update
