/*
 * Supplies tests with shelf release files, a settable clock, a log recorder, client options and a
 * folder listing. Release generates a file for a pair of code and number on first use and keeps
 * it; PlaceRelease copies that file, so a test can change its copy and leave the stock intact.
 * LogRecord hands out a callback that writes into the record itself, so the record has to outlive
 * whatever holds the callback.
 */
#pragma once

#include "RegalTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Options/ShelfClientOptions.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <RegalGenerator.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace RegalTests {

/// Writes a new release of the test shelf to `path`.
inline void WriteRelease(const std::string& code, std::int32_t number, const std::filesystem::path& path) {
    TestRegale::Optionen options;
    options.Code = code;
    options.Nummer = number;
    std::filesystem::create_directories(path.parent_path());
    TestRegale::Schreiben(TestRegale::Erzeugen(options), path.string());
}

/// Shelf releases made once per test process and copied where a test wants them.
inline std::filesystem::path Release(const std::string& code, std::int32_t number) {
    static TempFolder stock;
    static std::mutex lock;
    static std::map<std::pair<std::string, std::int32_t>, std::filesystem::path> made;
    // The lock is held through the generation too, so two threads asking for the same release do
    // not both write it.
    std::lock_guard guard(lock);
    auto& path = made[{code, number}];
    // An empty path marks a release not yet made, because the lookup above inserts one for a new
    // key. That entry already counts in the size, so the first file is named vorrat-1.regal.
    if (path.empty()) {
        path = stock.File("vorrat-" + std::to_string(made.size()) + ".regal");
        WriteRelease(code, number, path);
    }
    return path;
}

/// A copy of a release at `target`.
inline std::filesystem::path PlaceRelease(const std::string& code, std::int32_t number,
                                          const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    // Overwriting lets a test put release 4 where release 3 lay before.
    std::filesystem::copy_file(Release(code, number), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

/// A clock that stands still where the test puts it.
class StillClock : public Velmora::Selbstupdate::Uhr {
public:
    explicit StillClock(Velmora::Core::Instant now) : now_(now) {}
    Velmora::Core::Instant JetztUtc() const override { return now_.load(); }
    std::chrono::local_seconds Lokal(Velmora::Core::Instant utc) const override {
        // Takes UTC as local time with no offset, rounded down to whole seconds, so results do not
        // depend on the time zone of the machine.
        return std::chrono::local_seconds{std::chrono::floor<std::chrono::seconds>(utc).time_since_epoch()};
    }
    // Returns at once instead of letting the time pass: true to go on, false when a stop was
    // already requested.
    bool Warten(std::chrono::milliseconds, std::stop_token stop) const override {
        return !stop.stop_requested();
    }
    void Set(Velmora::Core::Instant now) { now_ = now; }

private:
    // Atomic, so a test can set the time while another thread reads it.
    std::atomic<Velmora::Core::Instant> now_;
};

/// What the store logged.
struct LogRecord {
    struct Entry {
        Velmora::Selbstupdate::ProtokollEbene Level;
        std::string Text;
    };
    std::mutex Lock;
    std::vector<Entry> Entries;

    Velmora::Selbstupdate::Protokoll Sink() {
        return
            [this](Velmora::Selbstupdate::ProtokollEbene level, std::string_view text, std::exception_ptr) {
                std::lock_guard guard(Lock);
                Entries.push_back({level, std::string(text)});
            };
    }
    // Counts entries whose whole text is equal; a text that merely contains the wanted one does
    // not count, and the level is ignored.
    std::size_t Count(std::string_view text) {
        std::lock_guard guard(Lock);
        return static_cast<std::size_t>(
            std::count_if(Entries.begin(), Entries.end(), [&](const Entry& e) { return e.Text == text; }));
    }
};

inline KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions OptionsIn(const std::filesystem::path& root) {
    KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions options;
    options.RootDirectory = root.string();
    return options;
}

/// Every file below a folder, as paths relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    // A missing folder gives an empty list; the iterator below would throw for it.
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order, so sorting is what lets tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace RegalTests
