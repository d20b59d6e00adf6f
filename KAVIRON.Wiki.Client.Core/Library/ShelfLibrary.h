#pragma once

#include "LibrarySnapshot.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfFile.h>
#include <Velmora.Core/OneSlotLock.h>
#include <Velmora.Selbstupdate/Ereignis.h>
#include <Velmora.Selbstupdate/ProtokollEbene.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Library {

/// Keeps the current library view of the installed shelves and builds a new one in the background
/// whenever the shelf source reports a change. A new view is swapped in whole: readers keep the view
/// they took. Shelves that a new view no longer uses stay open for CloseDelay, so that reads still
/// holding the old view can finish, and are closed then. Shelves that stay installed are reused.
class ShelfLibrary {
public:
    /// A client version of up to four numbers; -1 where a number is not given.
    using VersionNumbers = std::array<std::int32_t, 4>;

    static constexpr std::chrono::seconds CloseDelay{30};
    /// The version of this library client.
    static constexpr VersionNumbers ClientVersion{2026, 12, 8, 947};

    /// Throws std::invalid_argument naming "source" when there is none. Subscribes to its changes.
    explicit ShelfLibrary(std::shared_ptr<Regale::IShelfSource> source,
                          Velmora::Selbstupdate::Protokoll log = {},
                          std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {});
    ShelfLibrary(const ShelfLibrary&) = delete;
    ShelfLibrary& operator=(const ShelfLibrary&) = delete;
    ~ShelfLibrary() { Dispose(); }

    /// The current view; the empty one before the first build and after Dispose.
    std::shared_ptr<const LibrarySnapshot> Current() const;
    bool IsLoaded() const { return loaded_.load(); }
    /// Raised after each build, outside the library's lock, on the thread that built.
    Velmora::Selbstupdate::Ereignis<LibraryChangedEventArgs>& Changed() { return changed_; }

    /// The current view once one was built; builds the first one otherwise.
    std::shared_ptr<const LibrarySnapshot> EnsureLoaded(std::stop_token stop = {});
    /// Builds a new view of the installed shelves, swaps it in and announces it. Throws
    /// OperationCanceled when `stop` ends the wait for the lock or the listing.
    std::shared_ptr<const LibrarySnapshot> Reload(std::stop_token stop = {});

    /// Stops background work, closes every open shelf at once and leaves the empty view. Only the
    /// first call acts.
    void Dispose();

    /// The minimum version text, trimmed, when this client is older than it; none when there is no
    /// requirement, when it is no version, or when this client is new enough.
    static std::optional<std::string> TooNew(const std::optional<std::string>& minimum,
                                             const VersionNumbers& client = ClientVersion);

private:
    struct Opened {
        std::shared_ptr<LibraryShelf> Shelf;
        std::optional<LibraryProblem> Problem;
    };

    LibraryChangedEventArgs Build(std::stop_token stop);
    Opened Open(const Regale::ShelfFile& file) const;
    /// Reads the prefix tables that lie beside the files of newly opened shelves.
    static void ReadPrefixes(const LibrarySnapshot::ShelfList& shelves, std::stop_token stop);
    /// Runs work on a thread of its own and counts it, so that Dispose can wait for it; false (and
    /// nothing run) once Dispose has begun.
    template <typename F> bool RunInBackground(F work);
    void ReloadInBackground();
    void CloseLater(std::vector<std::shared_ptr<LibraryShelf>> shelves);
    void Log(Velmora::Selbstupdate::ProtokollEbene level, const std::string& text,
             std::exception_ptr error = nullptr) const;

    std::shared_ptr<Regale::IShelfSource> source_;
    Velmora::Selbstupdate::Protokoll log_;
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    std::size_t subscription_ = 0;
    Velmora::Core::OneSlotLock lock_;
    std::map<std::string, std::shared_ptr<LibraryShelf>, std::less<>> cache_;
    std::stop_source disposal_;
    mutable std::mutex currentLock_;
    std::shared_ptr<const LibrarySnapshot> current_;
    std::atomic<bool> loaded_{false};
    std::atomic<std::int64_t> version_{0};
    std::atomic<bool> disposed_{false};
    std::mutex backgroundLock_;
    std::condition_variable backgroundDone_;
    std::size_t backgroundRunning_ = 0;
    Velmora::Selbstupdate::Ereignis<LibraryChangedEventArgs> changed_;
};

} // namespace KAVIRON::Wiki::Client::Core::Library
