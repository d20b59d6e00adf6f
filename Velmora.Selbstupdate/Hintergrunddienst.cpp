/*
 * Runs a derived class's loop on one thread and tracks its end through laeuft_, guarded by
 * sperre_.
 */
#include "Hintergrunddienst.h"

namespace Velmora::Selbstupdate {

Hintergrunddienst::~Hintergrunddienst() {
    Anhalten();
}

void Hintergrunddienst::Starten() {
    std::lock_guard sperre(sperre_);
    // A finished thread stays joinable, so after Stoppen a new start has no effect until Anhalten
    // has taken the thread away.
    if (faden_.joinable())
        return;
    laeuft_ = true;
    faden_ = std::jthread([this](std::stop_token stop) {
        try {
            Ausfuehren(stop);
        } catch (...) {
            // The loop handles its own failures; nothing may escape a thread.
        }
        {
            std::lock_guard ende(sperre_);
            laeuft_ = false;
        }
        beendet_.notify_all();
    });
}

bool Hintergrunddienst::Stoppen(std::chrono::milliseconds grenze) {
    std::unique_lock sperre(sperre_);
    faden_.request_stop();
    return beendet_.wait_for(sperre, grenze, [this] { return !laeuft_; });
}

void Hintergrunddienst::Anhalten() {
    std::jthread faden;
    {
        std::lock_guard sperre(sperre_);
        // Moved out so that the join happens without the lock; the ending thread needs sperre_ to
        // clear laeuft_ and would otherwise deadlock.
        faden = std::move(faden_);
    }
    if (faden.joinable()) {
        faden.request_stop();
        faden.join();
    }
}

} // namespace Velmora::Selbstupdate
