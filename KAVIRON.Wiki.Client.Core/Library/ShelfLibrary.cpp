#include "ShelfLibrary.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <Velmora.Core/BackgroundPriority.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>
#include <thread>

namespace KAVIRON::Wiki::Client::Core::Library {

using Velmora::Selbstupdate::ProtokollEbene;

namespace {

/// Two to four numbers of 0 or more, separated by dots; the numbers not given are -1.
std::optional<ShelfLibrary::VersionNumbers> ParseVersion(std::string_view text) {
    ShelfLibrary::VersionNumbers numbers{-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        if (count == numbers.size() || part.empty())
            return std::nullopt;
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || value < 0)
            return std::nullopt;
        numbers[count++] = value;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2)
        return std::nullopt;
    return numbers;
}

/// Minor, build and revision that are not given count as 0, so "1.2" equals "1.2.0.0".
ShelfLibrary::VersionNumbers Normalize(ShelfLibrary::VersionNumbers version) {
    for (std::size_t i = 1; i < version.size(); ++i)
        if (version[i] < 0)
            version[i] = 0;
    return version;
}

std::string CacheKey(const Regale::ShelfFile& file) {
    return file.Path + "|" + std::to_string(file.Number);
}

} // namespace

ShelfLibrary::ShelfLibrary(std::shared_ptr<Regale::IShelfSource> source, Velmora::Selbstupdate::Protokoll log,
                           std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : source_(std::move(source)), log_(std::move(log)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()),
      current_(LibrarySnapshot::Empty()) {
    if (!source_)
        throw std::invalid_argument("source");
    subscription_ = source_->Changed().Abonnieren([this] { ReloadInBackground(); });
}

std::shared_ptr<const LibrarySnapshot> ShelfLibrary::Current() const {
    std::lock_guard guard(currentLock_);
    return current_;
}

std::shared_ptr<const LibrarySnapshot> ShelfLibrary::EnsureLoaded(std::stop_token stop) {
    if (loaded_.load())
        return Current();
    return Reload(std::move(stop));
}

std::shared_ptr<const LibrarySnapshot> ShelfLibrary::Reload(std::stop_token stop) {
    LibraryChangedEventArgs args;
    {
        Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
        args = Build(stop);
    }
    try {
        changed_.Ausloesen(args);
    } catch (...) {
        Log(ProtokollEbene::Fehler, "Fehler bei der Meldung einer neuen Bibliothek",
            std::current_exception());
    }
    return Current();
}

LibraryChangedEventArgs ShelfLibrary::Build(std::stop_token stop) {
    std::vector<Regale::ShelfFile> files;
    try {
        files = source_->GetShelves(stop);
    } catch (const Velmora::Core::OperationCanceled&) {
        throw;
    } catch (...) {
        Log(ProtokollEbene::Fehler, "Die installierten Regale ließen sich nicht lesen",
            std::current_exception());
    }

    // The highest number of each code, codes in the order they first appear.
    std::vector<Regale::ShelfFile> chosen;
    for (auto& file : files) {
        const auto same = std::find_if(chosen.begin(), chosen.end(),
                                       [&](const Regale::ShelfFile& c) { return c.Code == file.Code; });
        if (same == chosen.end())
            chosen.push_back(std::move(file));
        else if (file.Number > same->Number)
            *same = std::move(file);
    }

    LibrarySnapshot::ShelfList shelves;
    LibrarySnapshot::ShelfList fresh;
    std::vector<LibraryProblem> problems;
    std::set<std::string, std::less<>> used;
    for (const auto& file : chosen) {
        auto key = CacheKey(file);
        std::shared_ptr<LibraryShelf> shelf;
        if (const auto cached = cache_.find(key); cached != cache_.end()) {
            shelf = cached->second;
        } else {
            auto opened = Open(file);
            if (!opened.Shelf) {
                if (opened.Problem)
                    problems.push_back(std::move(*opened.Problem));
                continue;
            }
            shelf = opened.Shelf;
            cache_.insert_or_assign(key, shelf);
            fresh.push_back(shelf);
        }
        shelves.push_back(std::move(shelf));
        used.insert(std::move(key));
    }

    ReadPrefixes(fresh, stop);

    LibraryChangedEventArgs args;
    args.Current = std::make_shared<const LibrarySnapshot>(++version_, std::move(shelves),
                                                           std::move(problems), clock_->JetztUtc());
    // The names of the view's subjects are prepared for the search before a new view replaces one that
    // searches meet warm; the first view is shown at once and prepares them in the background.
    const bool first = !loaded_.load();
    if (!first)
        args.Current->PrepareNames(stop);
    {
        std::lock_guard guard(currentLock_);
        args.Previous = std::exchange(current_, args.Current);
    }
    loaded_ = true;

    std::vector<std::shared_ptr<LibraryShelf>> dropped;
    for (auto entry = cache_.begin(); entry != cache_.end();) {
        if (used.contains(entry->first)) {
            ++entry;
            continue;
        }
        dropped.push_back(std::move(entry->second));
        entry = cache_.erase(entry);
    }
    if (!dropped.empty())
        CloseLater(std::move(dropped));
    if (first)
        RunInBackground([this, snapshot = args.Current] {
            // A search that comes meanwhile prepares what it meets itself, and comes first.
            Velmora::Core::LowerThreadPriority();
            try {
                snapshot->PrepareNames(disposal_.get_token());
            } catch (const std::exception&) {
                // Stopped by Dispose, or failed: each search prepares the names it meets.
            }
        });

    if (const auto& skipped = args.Current->Problems(); !skipped.empty()) {
        std::string list;
        for (const auto& problem : skipped) {
            if (!list.empty())
                list += "; ";
            list += problem.Code + " " + std::to_string(problem.Number) + ": " + problem.Message;
        }
        Log(ProtokollEbene::Warnung,
            "Bibliothek: " + std::to_string(skipped.size()) + " Regal(e) übersprungen: " + list);
    }
    return args;
}

void ShelfLibrary::ReadPrefixes(const LibrarySnapshot::ShelfList& shelves, std::stop_token stop) {
    // Read before the view shows the releases, so that a search never meets one without the table that
    // lies beside its file: an update makes it before it installs the release. A release without one
    // is shown at once and makes it in the background when first searched. One thread per release, as
    // the tables are read side by side and a library holds a few shelves.
    const auto read = [&stop](const std::shared_ptr<LibraryShelf>& shelf) {
        try {
            shelf->ReadPrefixes(stop);
        } catch (const std::exception&) {
            // A shelf whose index cannot be opened is reported by the search that meets it.
        }
    };
    {
        std::vector<std::jthread> others;
        for (std::size_t at = 1; at < shelves.size(); ++at)
            others.emplace_back([&read, &shelf = shelves[at]] { read(shelf); });
        if (!shelves.empty())
            read(shelves.front());
    }
    Velmora::Core::ThrowIfStopRequested(stop);
}

ShelfLibrary::Opened ShelfLibrary::Open(const Regale::ShelfFile& file) const {
    std::unique_ptr<Regale::RegalReader> reader;
    try {
        reader = Regale::RegalReader::Oeffnen(file.Path);
        const auto& manifest = reader->Manifest();
        if (manifest.Code.value_or("") != file.Code || manifest.Number != file.Number)
            throw Regale::RegalException("Die Datei gehört zu einer anderen Ausgabe.");
        if (const auto needed = TooNew(manifest.MinClientVersion))
            throw Regale::RegalException("Diese Ausgabe braucht eine neuere Bibliothek (ab " + *needed +
                                         "); bitte das Programm aktualisieren.");
        return {std::make_shared<LibraryShelf>(file, std::move(reader)), std::nullopt};
    } catch (...) {
        if (reader)
            reader->Dispose();
        std::string message = "Die Ausgabe ist beschädigt und lässt sich nicht lesen.";
        try {
            throw;
        } catch (const Regale::RegalException& error) {
            message = error.what();
        } catch (...) {
            // Any other failure keeps the general sentence above.
        }
        Log(ProtokollEbene::Warnung,
            "Regal " + file.Code + " Ausgabe " + std::to_string(file.Number) + " übersprungen",
            std::current_exception());
        return {nullptr, LibraryProblem{file.Code, file.Number, std::move(message)}};
    }
}

std::optional<std::string> ShelfLibrary::TooNew(const std::optional<std::string>& minimum,
                                                const VersionNumbers& client) {
    if (!minimum)
        return std::nullopt;
    const std::string trimmed(Velmora::Core::Text::Trim(*minimum));
    if (trimmed.empty())
        return std::nullopt;
    const auto required = ParseVersion(trimmed);
    if (!required)
        return std::nullopt;
    if (Normalize(client) < Normalize(*required))
        return trimmed;
    return std::nullopt;
}

template <typename F> bool ShelfLibrary::RunInBackground(F work) {
    {
        // Checked under the lock that Dispose waits with, so nothing starts after its wait.
        std::lock_guard guard(backgroundLock_);
        if (disposed_.load())
            return false;
        ++backgroundRunning_;
    }
    // The count falls under the lock and nothing of this object is touched after it, so Dispose may
    // free the object as soon as it sees the count at zero.
    auto finish = [this] {
        std::lock_guard guard(backgroundLock_);
        --backgroundRunning_;
        backgroundDone_.notify_all();
    };
    // A thread of its own: a closing delay sleeps for half a minute and would hold a worker of the
    // shared pool all that time.
    std::thread([work = std::move(work), finish = std::move(finish)]() mutable {
        {
            // What the work holds (shelves among it) goes before the count falls.
            auto running = std::move(work);
            running();
        }
        finish();
    }).detach();
    return true;
}

void ShelfLibrary::ReloadInBackground() {
    RunInBackground([this] {
        try {
            Reload(disposal_.get_token());
        } catch (const Velmora::Core::OperationCanceled&) {
        } catch (...) {
            Log(ProtokollEbene::Fehler, "Die Bibliothek ließ sich nicht neu laden", std::current_exception());
        }
    });
}

void ShelfLibrary::CloseLater(std::vector<std::shared_ptr<LibraryShelf>> shelves) {
    const auto close = [](const std::vector<std::shared_ptr<LibraryShelf>>& list) {
        for (const auto& shelf : list)
            shelf->Dispose();
    };
    // A cancelled wait (Dispose) closes at once.
    const bool started = RunInBackground([this, shelves, close] {
        clock_->Warten(std::chrono::duration_cast<std::chrono::milliseconds>(CloseDelay),
                       disposal_.get_token());
        close(shelves);
    });
    if (!started)
        close(shelves);
}

void ShelfLibrary::Dispose() {
    {
        std::lock_guard guard(backgroundLock_);
        if (disposed_.exchange(true))
            return;
    }
    source_->Changed().Abbestellen(subscription_);
    disposal_.request_stop();
    {
        std::unique_lock guard(backgroundLock_);
        backgroundDone_.wait(guard, [this] { return backgroundRunning_ == 0; });
    }
    Velmora::Core::OneSlotLock::Hold hold(lock_, {});
    for (const auto& [key, shelf] : cache_)
        shelf->Dispose();
    cache_.clear();
    std::lock_guard guard(currentLock_);
    current_ = LibrarySnapshot::Empty();
}

void ShelfLibrary::Log(ProtokollEbene level, const std::string& text, std::exception_ptr error) const {
    if (log_)
        log_(level, text, std::move(error));
}

} // namespace KAVIRON::Wiki::Client::Core::Library
