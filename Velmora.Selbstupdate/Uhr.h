#pragma once

#include <Velmora.Core/Time.h>
#include <chrono>
#include <memory>
#include <stop_token>

namespace Velmora::Selbstupdate {

/// The clock of the self-update: now in UTC, the local wall-clock time of an instant, and waiting.
/// Every rule of the self-update that looks at the time reads it here, so that a test can put a clock
/// of its own in (one process-wide clock, as the self-update's state is process-wide too).
class Uhr {
public:
    virtual ~Uhr() = default;

    virtual Velmora::Core::Instant JetztUtc() const = 0;
    /// The wall-clock time of `utc` in the machine's time zone.
    virtual std::chrono::local_seconds Lokal(Velmora::Core::Instant utc) const = 0;
    /// Waits `dauer`; false when `stop` ended the wait first.
    virtual bool Warten(std::chrono::milliseconds dauer, std::stop_token stop = {}) const = 0;

    std::chrono::local_seconds JetztLokal() const { return Lokal(JetztUtc()); }

    /// The process's clock: the system clock unless a test set another.
    static std::shared_ptr<const Uhr> Aktuell();
    /// Sets the process's clock; none restores the system clock.
    static void Setzen(std::shared_ptr<const Uhr> uhr);
};

/// The machine's clock and time zone.
class Systemuhr : public Uhr {
public:
    Velmora::Core::Instant JetztUtc() const override;
    std::chrono::local_seconds Lokal(Velmora::Core::Instant utc) const override;
    bool Warten(std::chrono::milliseconds dauer, std::stop_token stop = {}) const override;
};

} // namespace Velmora::Selbstupdate
