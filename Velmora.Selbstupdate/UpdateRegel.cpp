/*
 * Decides by tests in a fixed order: a running job blocks even a forced update, and force skips
 * the tests of hour and idle time.
 */
#include "UpdateRegel.h"

namespace Velmora::Selbstupdate {

bool UpdateRegel::DarfEinspielen(std::chrono::local_seconds jetzt, bool jobLaeuft,
                                 std::chrono::local_seconds letzteAktivitaet, bool erzwungen) {
    using namespace std::chrono;
    if (jobLaeuft)
        return false;
    if (erzwungen)
        return true;
    // Full hours since local midnight: 19:59 gives 19 and is refused, 20:00 gives 20 and passes.
    const auto stunde = hh_mm_ss(jetzt - floor<days>(jetzt)).hours().count();
    if (stunde >= 6 && stunde <= 19)
        return false;
    if (jetzt - letzteAktivitaet < minutes(15))
        return false;
    return true;
}

} // namespace Velmora::Selbstupdate
