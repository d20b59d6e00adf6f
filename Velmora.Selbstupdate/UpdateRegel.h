#pragma once

#include <chrono>

namespace Velmora::Selbstupdate {

/// When an update may be applied.
class UpdateRegel {
public:
    UpdateRegel() = delete;

    /// Never while a job runs; always when the user asked for it; otherwise only from 20:00 to 05:59
    /// local time, and only after 15 minutes without activity.
    static bool DarfEinspielen(std::chrono::local_seconds jetzt, bool jobLaeuft,
                               std::chrono::local_seconds letzteAktivitaet, bool erzwungen);
};

} // namespace Velmora::Selbstupdate
