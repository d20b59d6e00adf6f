#pragma once

#include "ShelfStoreTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Library/LibraryShelf.h>
#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiIndexSearch.h>
#include <RegalGenerator.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace RegalTests {

/// A clock that moves only when the test moves it. Advance returns once every sleeper has looked at
/// the new time, so a test knows whether a delay has ended or is still running.
class ManualClock : public Velmora::Selbstupdate::Uhr {
public:
    Velmora::Core::Instant JetztUtc() const override {
        std::lock_guard guard(lock_);
        return now_;
    }
    std::chrono::local_seconds Lokal(Velmora::Core::Instant utc) const override {
        return std::chrono::local_seconds{std::chrono::floor<std::chrono::seconds>(utc).time_since_epoch()};
    }
    bool Warten(std::chrono::milliseconds dauer, std::stop_token stop) const override {
        std::unique_lock guard(lock_);
        const auto id = ++nextSleeper_;
        const auto deadline = now_ + dauer;
        sleepers_[id] = generation_;
        acknowledged_.notify_all();
        const bool due = time_.wait(guard, stop, [&] {
            sleepers_[id] = generation_;
            acknowledged_.notify_all();
            return now_ >= deadline;
        });
        sleepers_.erase(id);
        acknowledged_.notify_all();
        return due;
    }

    void Advance(std::chrono::milliseconds by) {
        std::unique_lock guard(lock_);
        now_ += by;
        ++generation_;
        time_.notify_all();
        acknowledged_.wait(guard, [&] {
            for (const auto& [id, seen] : sleepers_)
                if (seen != generation_)
                    return false;
            return true;
        });
    }

    /// Waits until `count` delays are running; false after five seconds.
    bool WaitForSleepers(std::size_t count) {
        std::unique_lock guard(lock_);
        return acknowledged_.wait_for(guard, std::chrono::seconds(5),
                                      [&] { return sleepers_.size() >= count; });
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable_any time_;
    mutable std::condition_variable_any acknowledged_;
    Velmora::Core::Instant now_{std::chrono::sys_days{std::chrono::year{2026} / 12 / 1}};
    std::uint64_t generation_ = 0;
    mutable std::uint64_t nextSleeper_ = 0;
    mutable std::map<std::uint64_t, std::uint64_t> sleepers_;
};

/// A day of November 2026, 09:00 UTC, as the release times of the generated shelves are.
inline KAVIRON::Wiki::Contracts::DateTime Day(int day) {
    using namespace std::chrono;
    return KAVIRON::Wiki::Contracts::DateTime::Utc(
        time_point_cast<KAVIRON::Wiki::Contracts::Ticks>(sys_days{year{2026} / 11 / day} + hours{9}));
}

/// The generated shelf of `code` and `number`, changed by `change`, written to `path`.
inline std::filesystem::path WriteShelf(const std::filesystem::path& path, const std::string& code,
                                        std::int32_t number,
                                        const std::function<void(TestRegale::Inhalt&)>& change = {}) {
    TestRegale::Optionen options;
    options.Code = code;
    options.Nummer = number;
    auto content = TestRegale::Erzeugen(options);
    if (change)
        change(content);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    TestRegale::Schreiben(content, path.string());
    return path;
}

/// The article of `content` with `dokumentId`.
inline KAVIRON::Wiki::Contracts::Dto::ArticleDto& ArticleOf(TestRegale::Inhalt& content,
                                                            std::int64_t dokumentId) {
    for (auto& article : content.Artikel)
        if (article.DokumentId == dokumentId)
            return article;
    throw std::out_of_range("no such article");
}

inline std::shared_ptr<KAVIRON::Wiki::Client::Core::Library::LibraryShelf>
OpenShelf(const std::filesystem::path& path, const std::string& code, std::int32_t number) {
    return std::make_shared<KAVIRON::Wiki::Client::Core::Library::LibraryShelf>(
        KAVIRON::Wiki::Client::Core::Regale::ShelfFile{code, number, path.string()},
        KAVIRON::Wiki::Client::Core::Regale::RegalReader::Oeffnen(path.string()));
}

/// A snapshot of the shelf files given as (path, code), each opened as release 1.
inline std::shared_ptr<KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot>
SnapshotOf(const std::vector<std::pair<std::filesystem::path, std::string>>& shelves) {
    using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
    LibrarySnapshot::ShelfList list;
    for (const auto& [path, code] : shelves)
        list.push_back(OpenShelf(path, code, 1));
    return std::make_shared<LibrarySnapshot>(
        1, std::move(list), std::vector<KAVIRON::Wiki::Client::Core::Library::LibraryProblem>{},
        Velmora::Core::Instant{});
}

/// The index search over the shelves of a snapshot.
inline KAVIRON::Wiki::Client::Core::Search::WikiIndexSearch
SearchOver(const KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot& snapshot) {
    std::vector<KAVIRON::Wiki::Client::Core::Search::WikiSearchSource> sources;
    for (const auto& shelf : snapshot.Shelves())
        sources.push_back({shelf->File().Code, shelf->Search()});
    return KAVIRON::Wiki::Client::Core::Search::WikiIndexSearch([sources] { return sources; });
}

} // namespace RegalTests
