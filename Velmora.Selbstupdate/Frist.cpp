/*
 * Combines a time limit and an outer stop token into one stop source. A callback forwards the
 * outer token, while a watcher thread waits out the limit.
 */
#include "Frist.h"

#include "Uhr.h"

#include <condition_variable>
#include <mutex>

namespace Velmora::Selbstupdate {

Frist::Frist(std::chrono::milliseconds dauer, std::stop_token aussen, std::shared_ptr<const Uhr> uhr) {
    // If `aussen` has already fired, the callback runs right here and the token starts out
    // stopped.
    weitergabe_.emplace(aussen, std::function<void()>([this] { quelle_.request_stop(); }));
    waechter_ = std::jthread([this, dauer, uhr = std::move(uhr)](std::stop_token eigen) {
        if (uhr) {
            if (uhr->Warten(dauer, eigen) && !eigen.stop_requested())
                quelle_.request_stop();
            return;
        }
        std::mutex m;
        std::condition_variable_any bedingung;
        std::unique_lock sperre(m);
        // The predicate is never true, so only the limit or the watcher's own stop ends the wait;
        // the latter leaves quelle_ untouched.
        bedingung.wait_for(sperre, eigen, dauer, [] { return false; });
        if (!eigen.stop_requested())
            quelle_.request_stop();
    });
}

} // namespace Velmora::Selbstupdate
