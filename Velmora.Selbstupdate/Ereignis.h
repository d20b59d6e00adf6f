#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Velmora::Selbstupdate {

/// An event that any thread may raise; its handlers run on the raising thread.
template <typename... Args> class Ereignis {
public:
    using Handler = std::function<void(const Args&...)>;

    /// Returns the number to unsubscribe with.
    std::size_t Abonnieren(Handler handler) {
        std::lock_guard sperre(sperre_);
        handler_.emplace_back(++naechste_, std::move(handler));
        return naechste_;
    }

    void Abbestellen(std::size_t nummer) {
        std::lock_guard sperre(sperre_);
        std::erase_if(handler_, [nummer](const auto& eintrag) { return eintrag.first == nummer; });
    }

    /// Runs every handler, outside the lock; when handlers throw, the others still run and the first
    /// exception is passed on afterwards.
    void Ausloesen(const Args&... args) const {
        std::vector<std::pair<std::size_t, Handler>> kopie;
        {
            std::lock_guard sperre(sperre_);
            kopie = handler_;
        }
        std::exception_ptr erste;
        for (const auto& [nummer, handler] : kopie) {
            try {
                handler(args...);
            } catch (...) {
                if (!erste)
                    erste = std::current_exception();
            }
        }
        if (erste)
            std::rethrow_exception(erste);
    }

private:
    mutable std::mutex sperre_;
    std::vector<std::pair<std::size_t, Handler>> handler_;
    std::size_t naechste_ = 0;
};

} // namespace Velmora::Selbstupdate
