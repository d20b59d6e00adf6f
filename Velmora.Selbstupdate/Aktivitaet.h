#pragma once

#include <Velmora.Core/Time.h>
#include <atomic>
#include <memory>

namespace Velmora::Selbstupdate {

/// The process-wide tracker of running jobs. A job that must not be cut short by an update holds a
/// token while it runs; applying locks the tracker so that no new job begins meanwhile.
class Aktivitaet {
public:
    Aktivitaet() = delete;

    /// The token of one running job; ends the job when disposed or destroyed.
    class Ende {
    public:
        Ende() = default;
        Ende(const Ende&) = delete;
        Ende& operator=(const Ende&) = delete;
        ~Ende() { Dispose(); }

        /// Effective once: lowers the job count and notes the time as the last activity.
        void Dispose();

    private:
        std::atomic<bool> erledigt_{false};
    };

    /// Begins a job; none while the tracker is locked for an update.
    static std::unique_ptr<Ende> Beginne();

    /// Locks the tracker when no job runs; false when one does.
    static bool Sperren();
    static void Entsperren();

    static bool Beschaeftigt();
    static bool Gesperrt();

    /// When a job last began or ended; the time of the first use before that.
    static Velmora::Core::Instant LetzteAktivitaetUtc();
};

} // namespace Velmora::Selbstupdate
