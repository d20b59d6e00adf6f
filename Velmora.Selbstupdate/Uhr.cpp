/*
 * Supplies the process-wide clock, either the one put in or a system clock built once, behind one
 * mutex, and implements that system clock.
 */
#include "Uhr.h"

#include <condition_variable>
#include <ctime>
#include <mutex>

namespace Velmora::Selbstupdate {
namespace {

std::mutex uhrSperre;
std::shared_ptr<const Uhr> gesetzteUhr;

} // namespace

// Hands out a shared pointer, so the caller's clock stays alive when another thread swaps it
// meanwhile.
std::shared_ptr<const Uhr> Uhr::Aktuell() {
    static const auto system = std::make_shared<const Systemuhr>();
    std::lock_guard sperre(uhrSperre);
    return gesetzteUhr ? gesetzteUhr : system;
}

void Uhr::Setzen(std::shared_ptr<const Uhr> uhr) {
    std::lock_guard sperre(uhrSperre);
    gesetzteUhr = std::move(uhr);
}

Velmora::Core::Instant Systemuhr::JetztUtc() const {
    return Velmora::Core::UtcNow();
}

std::chrono::local_seconds Systemuhr::Lokal(Velmora::Core::Instant utc) const {
    using namespace std::chrono;
    // Rounds towards the past: 1.5 seconds before 1970 becomes -2, not -1.
    const std::time_t sekunden = floor<seconds>(utc).time_since_epoch().count();
    std::tm lokal{};
    ::localtime_r(&sekunden, &lokal);
    const local_days tag{year(lokal.tm_year + 1900) / month(static_cast<unsigned>(lokal.tm_mon + 1)) /
                         day(static_cast<unsigned>(lokal.tm_mday))};
    return tag + hours(lokal.tm_hour) + minutes(lokal.tm_min) + seconds(lokal.tm_sec);
}

bool Systemuhr::Warten(std::chrono::milliseconds dauer, std::stop_token stop) const {
    std::mutex m;
    std::condition_variable_any bedingung;
    std::unique_lock sperre(m);
    // The predicate stays false, so only the time limit or a stop ends the wait, not a spurious
    // wake-up.
    bedingung.wait_for(sperre, stop, dauer, [] { return false; });
    return !stop.stop_requested();
}

} // namespace Velmora::Selbstupdate
