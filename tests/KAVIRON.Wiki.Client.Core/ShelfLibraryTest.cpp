/*
 * Checks how a library turns the releases of a shelf source into snapshots, and how it swaps and
 * closes them. A snapshot is built by EnsureLoaded, by Reload or after a change of the store, and
 * is then announced through Changed, where the tests wait for it. Readers may go on using an older
 * snapshot after a swap, because its dropped shelves are closed only after a delay. That delay
 * runs on a manual clock, so the tests decide when it ends. Some tests use a plain list as source,
 * the others a real store in a temporary folder.
 */
#include "LibraryTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchPrefixTable.h>
#include <Regalliste.h>
#include <Velmora.Search/UsageErrors.h>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace RegalTests;
using KAVIRON::Wiki::Client::Core::Library::LibraryChangedEventArgs;
using KAVIRON::Wiki::Client::Core::Library::LibraryProblem;
using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using KAVIRON::Wiki::Client::Core::Library::ShelfLibrary;
using KAVIRON::Wiki::Client::Core::Regale::InstalledShelf;
using KAVIRON::Wiki::Client::Core::Regale::IShelfSource;
using KAVIRON::Wiki::Client::Core::Regale::ShelfFile;
using KAVIRON::Wiki::Client::Core::Regale::ShelfStore;
using TestRegale::Ids::RenShen;

/// Every snapshot the library announces, and a wait for one that fits.
struct Announcements {
    // Guards Seen, which the library's announcements fill while a test may be waiting on another
    // thread.
    std::mutex Lock;
    std::condition_variable Arrived;
    std::vector<LibraryChangedEventArgs> Seen;

    void Listen(ShelfLibrary& library) {
        library.Changed().Abonnieren([this](const LibraryChangedEventArgs& args) {
            std::lock_guard guard(Lock);
            Seen.push_back(args);
            Arrived.notify_all();
        });
    }
    /// Waits up to ten seconds for a current snapshot that `fits`.
    std::shared_ptr<const LibrarySnapshot> WaitFor(const std::function<bool(const LibrarySnapshot&)>& fits) {
        // Returns null when the time runs out, so callers must check the result before using it.
        // The condition runs with Lock held and must not take it again.
        std::unique_lock guard(Lock);
        std::shared_ptr<const LibrarySnapshot> found;
        Arrived.wait_for(guard, std::chrono::seconds(10), [&] {
            // The whole list is searched on each wake, so a snapshot announced before the wait
            // began is found too. The loop runs on after a match, so the latest fitting one is
            // returned.
            for (const auto& args : Seen)
                if (fits(*args.Current))
                    found = args.Current;
            return found != nullptr;
        });
        return found;
    }
};

/// The releases a snapshot holds, as "code-number".
std::set<std::string> Releases(const LibrarySnapshot& snapshot) {
    std::set<std::string> releases;
    for (const auto& shelf : snapshot.Shelves())
        releases.insert(shelf->File().Code + "-" + std::to_string(shelf->File().Number));
    return releases;
}

/// A release whose Ren Shen is titled after code and number, and which is newer the higher `day`.
std::filesystem::path Titled(const TempFolder& folder, const std::string& code, std::int32_t number,
                             int day) {
    // The "-src" name keeps this file apart from the copies the tests make. The title joins code
    // and number without a dash, as in "Ren Shen alpha1", whereas Releases writes "alpha-1".
    return WriteShelf(folder.File(code + "-" + std::to_string(number) + "-src.regal"), code, number,
                      [&](TestRegale::Inhalt& c) {
                          // Where several shelves hold Ren Shen, the creation day decides which
                          // one names the article.
                          c.Manifest.CreatedAt = Day(day);
                          ArticleOf(c, RenShen).Title = "Ren Shen " + code + std::to_string(number);
                      });
}

TEST(ShelfLibraryVersion, TooNewNamesTheTrimmedMinimumOnlyWhenThisClientIsOlder) {
    // The two -1 stand for parts the version does not have. They count as zero: "2026.12.0.0" is
    // not newer than this client, but "2026.12.0.1" is.
    const ShelfLibrary::VersionNumbers client{2026, 12, -1, -1};
    // A minimum that cannot be read as two to four numbers blocks nothing: "neu", the single
    // number "2027" and the five parts of "1.2.3.4.5" all give no result.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {std::nullopt, std::nullopt},  {"   ", std::nullopt},        {"neu", std::nullopt},
        {"2027", std::nullopt},        {"1.2.3.4.5", std::nullopt},  {"2026.12", std::nullopt},
        {"2026.12.0.0", std::nullopt}, {"2026.11.99", std::nullopt}, {" 2026.12.0.1 ", "2026.12.0.1"},
        {"2027.1", "2027.1"},
    };
    for (const auto& [minimum, expected] : cases)
        EXPECT_EQ(ShelfLibrary::TooNew(minimum, client), expected) << minimum.value_or("(none)");
    // Without a second argument the minimum is compared with the client's own version, which lies
    // between these two neighbours. Both numbers have to move along when that version changes.
    EXPECT_EQ(ShelfLibrary::TooNew("2026.12.8.947"), std::nullopt);
    EXPECT_EQ(ShelfLibrary::TooNew("2026.12.8.948"), "2026.12.8.948");
}

TEST(ShelfLibrary, SkipsBrokenAndForeignReleasesAsProblemsWhileTheOthersLoad) {
    TempFolder folder;
    auto source = std::make_shared<TestRegale::Regalliste>();
    const auto good1 = Titled(folder, "gut", 1, 5);
    const auto good2 = Titled(folder, "gut", 2, 6);
    const auto broken = folder.File("kaputt.regal");
    WriteBytes(broken, std::string(4096, 'x'));
    // The blanks around the number must be gone in the message expected below.
    const auto newer = WriteShelf(folder.File("neu.regal"), "neu", 1,
                                  [](TestRegale::Inhalt& c) { c.Manifest.MinClientVersion = " 2099.1 "; });
    // "bald" is no version, so it sets no minimum and the release loads.
    const auto blank = WriteShelf(folder.File("leer.regal"), "leer", 1,
                                  [](TestRegale::Inhalt& c) { c.Manifest.MinClientVersion = "bald"; });
    // The reader's own message is fetched by opening the broken file directly, so the test can
    // demand that the library passes it on word for word.
    std::string brokenMessage;
    try {
        KAVIRON::Wiki::Client::Core::Regale::RegalReader::Oeffnen(broken);
    } catch (const std::exception& error) {
        brokenMessage = error.what();
    }
    // An empty text would mean the file had opened after all, and the comparisons below would
    // prove nothing.
    ASSERT_FALSE(brokenMessage.empty());
    // Release 2 of "gut" stands before release 1, so the choice of the newer one cannot come from
    // the order of the list. "fremd" 3 points at the file of "gut" 1, whose manifest names another
    // release.
    source->Files = {
        {"gut", 2, good2.string()},   {"kaputt", 1, broken},      {"gut", 1, good1.string()},
        {"fremd", 3, good1.string()}, {"neu", 1, newer.string()}, {"leer", 1, blank.string()},
    };
    LogRecord log;
    ManualClock clock;
    // The clock is passed as a shared pointer that owns nothing and merely points at the local
    // variable. The clock is declared before the library and so outlives it.
    ShelfLibrary library(
        source, log.Sink(),
        std::shared_ptr<const Velmora::Selbstupdate::Uhr>(std::shared_ptr<ManualClock>{}, &clock));

    const auto snapshot = library.EnsureLoaded();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(snapshot->Version(), 1);
    // "gut-1" is replaced by "gut-2" and is missing here without counting as a problem.
    EXPECT_EQ(Releases(*snapshot), (std::set<std::string>{"gut-2", "leer-1"}));
    // Problems keep the order of the source's list: kaputt, fremd, neu.
    EXPECT_EQ(snapshot->Problems(),
              (std::vector<LibraryProblem>{
                  {"kaputt", 1, brokenMessage},
                  {"fremd", 3, "Die Datei gehört zu einer anderen Ausgabe."},
                  {"neu", 1,
                   "Diese Ausgabe braucht eine neuere Bibliothek (ab 2099.1); bitte das Programm "
                   "aktualisieren."},
              }));
    // Each build logs a skipped release on its own and then one line that sums up all of them.
    EXPECT_EQ(log.Count("Regal kaputt Ausgabe 1 übersprungen"), 1u);
    EXPECT_EQ(log.Count("Bibliothek: 3 Regal(e) übersprungen: kaputt 1: " + brokenMessage +
                        "; fremd 3: Die Datei gehört zu einer anderen Ausgabe.; neu 1: Diese Ausgabe braucht "
                        "eine neuere Bibliothek (ab 2099.1); bitte das Programm aktualisieren."),
              1u);
    // Loaded once: EnsureLoaded hands out the same view without building.
    EXPECT_EQ(library.EnsureLoaded(), snapshot);

    // The next build reuses open shelves and tries the skipped ones again.
    std::filesystem::remove(broken);
    // The old file had to be removed first, because copy_file fails on an existing target. The
    // replacement is a proper release under the same path.
    std::filesystem::copy_file(Titled(folder, "kaputt", 1, 4), broken);
    // EnsureLoaded would hand out the existing view; only Reload builds again here, since this
    // source is a plain list.
    const auto next = library.Reload();
    EXPECT_EQ(next->Version(), 2);
    EXPECT_EQ(Releases(*next), (std::set<std::string>{"gut-2", "leer-1", "kaputt-1"}));
    // The same shelf object, not merely an equal one: an open shelf is carried over to the next
    // view. The repaired release is from day 4, older than "gut-2" from day 6, so it does not take
    // over the article.
    EXPECT_EQ(next->ArticleHeads().at(RenShen).Shelf, snapshot->ArticleHeads().at(RenShen).Shelf);
    // "fremd" and "neu" are still unusable and are reported again.
    EXPECT_EQ(next->Problems().size(), 2u);
}

TEST(ShelfLibrary, AnEmptySourceGivesAnEmptyLoadedViewAndAnnouncesIt) {
    auto source = std::make_shared<TestRegale::Regalliste>();
    ShelfLibrary library(source);
    Announcements announced;
    announced.Listen(library);
    // Before the first build the current view is the shared empty snapshot, never null.
    EXPECT_EQ(library.Current(), LibrarySnapshot::Empty());
    const auto snapshot = library.Reload();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_TRUE(snapshot->Shelves().empty());
    EXPECT_TRUE(snapshot->Problems().empty());
    // Read without waiting: the announcement has been made by the time Reload returns, even though
    // there was nothing to load.
    ASSERT_EQ(announced.Seen.size(), 1u);
    EXPECT_EQ(announced.Seen[0].Previous, LibrarySnapshot::Empty());
    EXPECT_EQ(announced.Seen[0].Current, snapshot);
    EXPECT_THROW(ShelfLibrary(nullptr), std::invalid_argument);
}

/// A library over a real shelf store whose clock the test moves.
class ShelfLibraryStoreTest : public ::testing::Test {
protected:
    // Code and number go both into the store's record and into the file's manifest. They have to
    // agree, since the library skips a file that belongs to another release.
    void Install(const std::string& code, std::int32_t number, int day) {
        InstalledShelf info;
        info.Code = code;
        info.Number = number;
        const auto copy = folder_.File("einbau-" + code + std::to_string(number) + ".regal");
        // Each code and number gets a copy of its own, because copy_file needs a target that does
        // not exist yet.
        std::filesystem::copy_file(Titled(sources_, code, number, day), copy);
        store_->Install(info, copy);
    }
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> Clock() {
        // Points at the fixture's clock without owning it; the fixture outlives any library made
        // inside a test.
        return std::shared_ptr<const Velmora::Selbstupdate::Uhr>(std::shared_ptr<ManualClock>{}, &clock_);
    }

    TempFolder folder_;
    TempFolder sources_;
    ManualClock clock_;
    // Uses folder_ in its initializer and therefore has to be declared after it, as members are
    // set up in order of declaration.
    std::shared_ptr<ShelfStore> store_ = std::make_shared<ShelfStore>(OptionsIn(folder_.File("daten")));
};

TEST_F(ShelfLibraryStoreTest, ReadersKeepTheOldViewAndDroppedShelvesCloseThirtySecondsAfterTheSwap) {
    Install("alpha", 1, 5);
    ShelfLibrary library(store_, {}, Clock());
    Announcements announced;
    announced.Listen(library);
    // Held to the end of the test, like a reader that has not yet moved on to the new view.
    const auto old = library.EnsureLoaded();
    ASSERT_EQ(Releases(*old), (std::set<std::string>{"alpha-1"}));

    // The store's change alone makes the library rebuild.
    Install("alpha", 2, 6);
    const auto current =
        announced.WaitFor([](const LibrarySnapshot& s) { return Releases(s).contains("alpha-2"); });
    ASSERT_TRUE(current);
    EXPECT_EQ(library.Current(), current);
    EXPECT_EQ(current->Article(RenShen)->Title, "Ren Shen alpha2");

    // The closing of alpha-1 must already be asleep on the clock before the time is moved.
    // Otherwise its thirty seconds could start from the later time, and the steps of 29 and 1
    // would not add up to the end of the delay.
    ASSERT_TRUE(clock_.WaitForSleepers(1));
    // One second short of the delay: the old view still reads from its own shelf and gives the old
    // title.
    clock_.Advance(std::chrono::seconds(29));
    EXPECT_EQ(old->Article(RenShen)->Title, "Ren Shen alpha1");
    EXPECT_FALSE(old->Shelves()[0]->IsDisposed());

    clock_.Advance(std::chrono::seconds(1));
    // Moving the clock only wakes the closing, which then needs a moment of real time. Up to 500
    // waits of 10 ms allow it five seconds.
    for (int i = 0; i < 500 && !old->Shelves()[0]->IsDisposed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A reader that keeps a view beyond the delay gets an exception, while the current view is not
    // touched.
    EXPECT_THROW(old->Article(RenShen), Velmora::Search::ObjectDisposed);
    EXPECT_EQ(current->Article(RenShen)->Title, "Ren Shen alpha2");
}

TEST_F(ShelfLibraryStoreTest, DisposeClosesEveryShelfAtOnceAndLeavesTheEmptyView) {
    Install("alpha", 1, 5);
    // Held by pointer so that the library can be destroyed in the middle of the test, before the
    // last install.
    auto library = std::make_unique<ShelfLibrary>(store_, Velmora::Selbstupdate::Protokoll{}, Clock());
    Announcements announced;
    announced.Listen(*library);
    const auto old = library->EnsureLoaded();
    Install("alpha", 2, 6);
    const auto current =
        announced.WaitFor([](const LibrarySnapshot& s) { return Releases(s).contains("alpha-2"); });
    ASSERT_TRUE(current);
    // At this point alpha-1 is waiting out its delay and alpha-2 is in use, so Dispose meets a
    // shelf in each state.
    ASSERT_TRUE(clock_.WaitForSleepers(1));

    library->Dispose();
    EXPECT_EQ(library->Current(), LibrarySnapshot::Empty());
    // Disposing does not set the library back to unloaded; it stays loaded with the empty view.
    EXPECT_TRUE(library->IsLoaded());
    // The clock was never moved, so alpha-1 was closed by Dispose and not by the end of its delay.
    EXPECT_TRUE(old->Shelves()[0]->IsDisposed());
    EXPECT_TRUE(current->Shelves()[0]->IsDisposed());
    // A second Dispose and the destructor after it must do no harm.
    library->Dispose();
    library.reset();
    // No longer listening: a later install reaches no library.
    Install("beta", 1, 5);
}

// Every way a release comes in makes its search prefix table before the store names it: the library
// never shows it without the table, and no table is left where the file came from.
TEST_F(ShelfLibraryStoreTest, AnUpdateOrImportShowsTheReleaseOnlyWithItsSearchPrefixTable) {
    namespace fs = std::filesystem;
    using KAVIRON::Wiki::Client::Core::Search::WikiSearchPrefixTable;
    struct stat here {};
    struct stat shm {};
    // True only if both places can be queried and lie on different devices. Otherwise the last way
    // below is left out.
    const bool otherFileSystem = ::stat(folder_.File("").c_str(), &here) == 0 &&
                                 ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev;
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path elsewhere = fs::path("/dev/shm") / ("bibliothek-" + std::to_string(::getpid()));
    // Used as a scope guard: the deleter removes the folder and does not free the local path it
    // points at. It also runs when a failed ASSERT leaves the test early.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removal(&elsewhere,
                                                                             [](const fs::path* p) {
                                                                                 // Taking an error code keeps remove_all from
                                                                                 // throwing inside the deleter, whatever the state of
                                                                                 // the folder.
                                                                                 std::error_code ignored;
                                                                                 fs::remove_all(*p, ignored);
                                                                             });
    const auto info = [](const std::string& code, std::int32_t number) {
        InstalledShelf entry;
        entry.Code = code;
        entry.Number = number;
        return entry;
    };
    // Install brings one release in and returns the folder to be searched for a leftover table. An
    // empty path means that the way cannot be tried on this machine.
    struct Way {
        const char* What;
        std::function<fs::path(const std::string& code, std::int32_t number)> Install;
    };
    const std::vector<Way> ways = {
        {"the updater's download, held open",
         [&](const std::string& code, std::int32_t number) {
             const auto download =
                 store_->DownloadDirectory() / (code + "-" + std::to_string(number) + ".regal");
             fs::create_directories(download.parent_path());
             fs::copy_file(Titled(sources_, code, number, 5), download);
             // The install works on the opened file, and the state read from that same handle is
             // passed along with it.
             const auto held = store_->Hold(download);
             struct stat opened {};
             EXPECT_EQ(::fstat(held.File.Get(), &opened), 0);
             store_->Install(info(code, number), held, opened);
             return store_->DownloadDirectory();
         }},
        {"a file the user imports",
         [&](const std::string& code, std::int32_t number) {
             store_->InstallLocalFile(Titled(sources_, code, number, 5));
             return store_->DownloadDirectory();
         }},
        {"a file that already lies at its place",
         [&](const std::string& code, std::int32_t number) {
             // The file is put at its final place before the store knows of it, so source and
             // target are the same folder.
             const auto target = store_->FileOf(code, number);
             fs::create_directories(target.parent_path());
             fs::copy_file(Titled(sources_, code, number, 5), target);
             store_->Install(info(code, number), target);
             return target.parent_path();
         }},
        {"a file from another file system, copied into place",
         [&](const std::string& code, std::int32_t number) {
             if (!otherFileSystem)
                 return fs::path();
             fs::create_directories(elsewhere);
             const auto file = elsewhere / (code + ".regal");
             fs::copy_file(Titled(sources_, code, number, 5), file);
             store_->Install(info(code, number), file);
             return elsewhere;
         }},
    };
    ShelfLibrary library(store_, {}, Clock());
    // What a search of each announced view meets at once, before anything could make a table: by
    // release number, whether its shelf had its table. Heard before the test's own wait is told.
    std::mutex lock;
    std::map<std::int32_t, bool> withTable;
    library.Changed().Abonnieren([&](const LibraryChangedEventArgs& args) {
        std::lock_guard guard(lock);
        // try_emplace keeps the first entry for a number, so what counts is the first view that
        // showed the release. A table that appears later cannot cover up its absence then.
        for (const auto& shelf : args.Current->Shelves())
            withTable.try_emplace(shelf->File().Number, shelf->Prefixes()->Current() != nullptr);
    });
    Announcements announced;
    announced.Listen(library);
    // Loads the still empty store, so each release below arrives as a change to a running library.
    library.EnsureLoaded();
    const std::string code = "regal";
    // All ways share one code and count upwards, so each install is a newer release and replaces
    // the one before it.
    std::int32_t number = 0;
    for (const auto& way : ways) {
        const auto from = way.Install(code, ++number);
        if (from.empty())
            continue;
        const auto shown = announced.WaitFor([&](const LibrarySnapshot& s) {
            return Releases(s).contains(code + "-" + std::to_string(number));
        });
        ASSERT_TRUE(shown) << way.What;
        {
            // The announcements write this map, so it is read under the same lock, which is
            // released again before the files are looked at.
            std::lock_guard guard(lock);
            EXPECT_TRUE(withTable.contains(number) && withTable[number]) << way.What;
        }
        const auto file = store_->FileOf(code, number);
        EXPECT_TRUE(fs::exists(WikiSearchPrefixTable::FileOf(file))) << way.What;
        // For the file that already lay at its place the table belongs in this very folder, so a
        // search for leftovers would hit the right one.
        if (from == file.parent_path())
            continue;
        for (const auto& entry : fs::directory_iterator(from))
            EXPECT_FALSE(entry.path().string().ends_with(WikiSearchPrefixTable::Suffix))
                << way.What << ": " << entry.path();
    }
}

TEST_F(ShelfLibraryStoreTest, EightReadersSeeOnlyWholeViewsWhileTheStoreChangesTwice) {
    Install("alpha", 1, 9);
    ShelfLibrary library(store_, {}, Clock());
    Announcements announced;
    announced.Listen(library);
    library.EnsureLoaded();

    // The readers only count, and the test thread judges the sums after they have ended.
    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                // Taken once per pass, with each check below made on this one view. A second call
                // could return a newer view and mix two states.
                const auto snapshot = library.Current();
                const auto releases = Releases(*snapshot);
                // The three states the installs pass through, in order. A view with both alpha
                // releases, or with alpha-2 but without beta-1, would be a fault.
                const bool known = releases == std::set<std::string>{"alpha-1"} ||
                                   releases == std::set<std::string>{"alpha-1", "beta-1"} ||
                                   releases == std::set<std::string>{"alpha-2", "beta-1"};
                // Alpha is newer than beta, so its release names Ren Shen in every view.
                const std::string alpha = releases.contains("alpha-2") ? "alpha2" : "alpha1";
                // May read from a shelf that has just been dropped. It stays open because this
                // test never moves the clock, so the delay does not end.
                const auto article = snapshot->Article(RenShen);
                bool headsInView = true;
                // The shelf of each article head has to be one of the view's own shelves, compared
                // by identity. A head left over from another view would be counted as a fault.
                for (const auto& [id, head] : snapshot->ArticleHeads())
                    if (std::find(snapshot->Shelves().begin(), snapshot->Shelves().end(), head.Shelf) ==
                        snapshot->Shelves().end())
                        headsInView = false;
                if (!known || !article || article->Title != "Ren Shen " + alpha || !headsInView)
                    ++faults;
                ++reads;
            }
        });

    // Beta is from day 5 and both alpha releases are from day 9, so beta never takes over the
    // title.
    Install("beta", 1, 5);
    Install("alpha", 2, 9);
    const auto last = announced.WaitFor([](const LibrarySnapshot& s) {
        return Releases(s) == std::set<std::string>{"alpha-2", "beta-1"};
    });
    // The installs may be finished before the readers have done much. At least 200 passes, counted
    // over all eight, make sure that the views were really read.
    while (reads.load() < 200)
        std::this_thread::yield();
    // The readers are stopped and joined before the ASSERT below. Leaving the test early with
    // threads still joinable would end the whole process.
    done = true;
    for (auto& reader : readers)
        reader.join();
    ASSERT_TRUE(last);
    EXPECT_EQ(faults.load(), 0);
    // No further change may follow the last view, so the current one must hold the same releases.
    EXPECT_EQ(Releases(*library.Current()), Releases(*last));
}

} // namespace
