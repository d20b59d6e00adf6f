/*
 * Counts running activities and keeps them and a block apart: Beginne gives null while the block
 * is set, and Sperren fails while an activity runs. Count and flag share one mutex, while the time
 * of the last activity is a separate atomic. Each Ende from Beginne must be disposed of to lower
 * the count again.
 */
#include "Aktivitaet.h"

#include "Uhr.h"

#include <limits>
#include <mutex>

namespace Velmora::Selbstupdate {
namespace {

// Stands for "no time stored yet"; 0 would not do, as it is the epoch itself.
constexpr auto Unbenutzt = std::numeric_limits<std::int64_t>::min();

std::mutex sperre;
int laufend = 0;
bool gesperrt = false;
// Microseconds since the epoch; read and written without the lock.
std::atomic<std::int64_t> letzte{Unbenutzt};

void JetztAktiv() {
    letzte.store(Uhr::Aktuell()->JetztUtc().time_since_epoch().count());
}

} // namespace

void Aktivitaet::Ende::Dispose() {
    // The exchange lets one call through, so disposing twice lowers the count once.
    if (erledigt_.exchange(true))
        return;
    {
        std::lock_guard lock(sperre);
        --laufend;
    }
    JetztAktiv();
}

std::unique_ptr<Aktivitaet::Ende> Aktivitaet::Beginne() {
    {
        // Test and increment share one lock, so Sperren cannot set the flag between them.
        std::lock_guard lock(sperre);
        if (gesperrt)
            return nullptr;
        ++laufend;
    }
    JetztAktiv();
    return std::make_unique<Ende>();
}

bool Aktivitaet::Sperren() {
    std::lock_guard lock(sperre);
    if (laufend > 0)
        return false;
    gesperrt = true;
    return true;
}

void Aktivitaet::Entsperren() {
    std::lock_guard lock(sperre);
    gesperrt = false;
}

bool Aktivitaet::Beschaeftigt() {
    std::lock_guard lock(sperre);
    return laufend > 0;
}

bool Aktivitaet::Gesperrt() {
    std::lock_guard lock(sperre);
    return gesperrt;
}

Velmora::Core::Instant Aktivitaet::LetzteAktivitaetUtc() {
    auto wert = letzte.load();
    if (wert == Unbenutzt) {
        const auto jetzt = Uhr::Aktuell()->JetztUtc().time_since_epoch().count();
        // The first reader sets it; a concurrent first reader takes the value that won.
        if (letzte.compare_exchange_strong(wert, jetzt))
            wert = jetzt;
    }
    return Velmora::Core::Instant(std::chrono::microseconds(wert));
}

} // namespace Velmora::Selbstupdate
