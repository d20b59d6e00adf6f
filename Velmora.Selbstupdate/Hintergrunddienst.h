#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace Velmora::Selbstupdate {

/// A service with one long-running loop on a thread of its own, started and stopped by its owner.
/// A derived class must call Anhalten() in its destructor, before its own members go.
class Hintergrunddienst {
public:
    Hintergrunddienst() = default;
    Hintergrunddienst(const Hintergrunddienst&) = delete;
    Hintergrunddienst& operator=(const Hintergrunddienst&) = delete;
    virtual ~Hintergrunddienst();

    /// Starts the loop; once.
    void Starten();

    /// Asks the loop to stop and waits at most `grenze` for it to end; true when it has ended.
    bool Stoppen(std::chrono::milliseconds grenze);

protected:
    /// The loop; it ends when `stop` fires.
    virtual void Ausfuehren(std::stop_token stop) = 0;

    /// Stops the loop and waits for it without limit.
    void Anhalten();

private:
    std::mutex sperre_;
    std::condition_variable beendet_;
    bool laeuft_ = false;
    std::jthread faden_;
};

} // namespace Velmora::Selbstupdate
