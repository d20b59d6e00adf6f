#include "Frist.h"

#include <condition_variable>
#include <mutex>

namespace Velmora::Selbstupdate {

Frist::Frist(std::chrono::milliseconds dauer, std::stop_token aussen) {
    weitergabe_.emplace(aussen, std::function<void()>([this] { quelle_.request_stop(); }));
    waechter_ = std::jthread([this, dauer](std::stop_token eigen) {
        std::mutex m;
        std::condition_variable_any bedingung;
        std::unique_lock sperre(m);
        bedingung.wait_for(sperre, eigen, dauer, [] { return false; });
        if (!eigen.stop_requested())
            quelle_.request_stop();
    });
}

} // namespace Velmora::Selbstupdate
