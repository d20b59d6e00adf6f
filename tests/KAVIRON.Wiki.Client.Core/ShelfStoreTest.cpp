/*
 * Runs the shelf store against real files in a temporary folder and compares three views of each
 * result: what the store answers, what the index on disk says, and which files lie below the
 * shelves folder. The usual path is a release file built by the helpers, an install that puts it
 * in its code folder and writes installed.json, then a cleanup that removes the releases the index
 * no longer names. A settable clock makes time stamps and quarantine names predictable, and a log
 * record lets messages be counted. Further tests put links, damaged indexes, blocked folders and
 * concurrent threads in the way. The final test checks the wording of the store's file errors
 * without a store.
 */
#include "ShelfStoreTestSupport.h"

#include <Fremdkonto.h>
#include <Gelegtes.h>
#include <KAVIRON.Wiki.Client.Core/Options/ClientJsonContext.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStoreError.h>
#include <Velmora.Core/Cancellation.h>
#include <barrier>
#include <filesystem>
#include <functional>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using KAVIRON::Wiki::Client::Core::Options::ClientJsonContext;
using KAVIRON::Wiki::Client::Core::Regale::InstalledShelf;
using KAVIRON::Wiki::Client::Core::Regale::InstalledShelvesFile;
using KAVIRON::Wiki::Client::Core::Regale::RegalException;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using KAVIRON::Wiki::Client::Core::Regale::ShelfFile;
using KAVIRON::Wiki::Client::Core::Regale::ShelfStore;
using Velmora::Selbstupdate::ProtokollEbene;
using namespace std::chrono_literals;

// 08:30:05 UTC on 17 December 2026. The tests expect this instant spelled out, as 20261217-083005
// in quarantine names and, one hour later, as 2026-12-17T09:30:05Z in the index, so changing it
// means changing those texts too.
const Velmora::Core::Instant Morning{std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 8h + 30min +
                                     5s};

// The members are initialised in the order they are declared, so folder must stay before root and
// root before shelves. Neither of the two paths is created here; several tests rely on that to
// prove that a refused or empty operation leaves no data folder behind.
struct StoreFixture : ::testing::Test {
    RegalTests::TempFolder folder;
    fs::path root = folder.File("daten");
    fs::path shelves = root / "regale";
    std::shared_ptr<RegalTests::StillClock> clock = std::make_shared<RegalTests::StillClock>(Morning);
    RegalTests::LogRecord log;

    // Each call builds a new store over the same folder, clock and log. A second call therefore
    // behaves like the next program start: it shares no cache with the first store and has to read
    // the index from disk.
    std::unique_ptr<ShelfStore> MakeStore() {
        return std::make_unique<ShelfStore>(RegalTests::OptionsIn(root), log.Sink(), clock);
    }
    /// A release the user picked, lying outside the data folder.
    fs::path UserFile(const std::string& code, std::int32_t number) {
        // The same code and number give the same path again, for example auswahl/abc-regal-1.regal
        // for abc-regal and 1. The file name plays no part in what is installed, since other tests
        // install releases lying under unrelated names.
        return RegalTests::PlaceRelease(
            code, number, folder.File("auswahl/" + code + "-" + std::to_string(number) + ".regal"));
    }
    // Reads the index past the store and its cache, so a test can tell what was written from what
    // is only remembered. The result is dereferenced at once, so installed.json must exist and
    // parse when this is called.
    InstalledShelvesFile IndexOnDisk() {
        return *ClientJsonContext::Read<InstalledShelvesFile>(
            RegalTests::ReadBytes((shelves / "installed.json").string()));
    }
};

// Keeps the order of the entries, so comparing the result with a literal list also checks that the
// store sorts by code.
std::vector<std::pair<std::string, std::int32_t>> Releases(const std::vector<InstalledShelf>& shelves) {
    std::vector<std::pair<std::string, std::int32_t>> releases;
    for (const auto& shelf : shelves)
        releases.emplace_back(shelf.Code, shelf.Number);
    return releases;
}

using ReleaseList = std::vector<std::pair<std::string, std::int32_t>>;

} // namespace

// Follows one code through its whole life: install, replacement by a newer release, and cleanup.
// The change counter shows which of these steps raise the event.
TEST_F(StoreFixture, UserFileReplacedByANewerReleaseAndCleanedUp) {
    auto store = MakeStore();
    int changes = 0;
    store->Changed().Abonnieren([&] { ++changes; });

    const auto user12 = UserFile("tcm-arzneimittel", 12);
    const auto installed = store->InstallLocalFile(user12);
    EXPECT_EQ(installed.Code, "tcm-arzneimittel");
    EXPECT_EQ(installed.Number, 12);
    // The record handed back has no file name, whereas the index entry checked further down
    // carries the name of the file in its code folder.
    EXPECT_EQ(installed.FileName, "");
    EXPECT_EQ(installed.Size, static_cast<std::int64_t>(fs::file_size(user12)));
    EXPECT_EQ(installed.Sha256, RegalReader::Sha256(user12.string()));
    EXPECT_TRUE(fs::exists(user12)) << "the user's own file stays";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(RegalTests::FilesBelow(shelves),
              (std::vector<std::string>{"installed.json", "tcm-arzneimittel/tcm-arzneimittel-12.regal",
                                        "tcm-arzneimittel/tcm-arzneimittel-12.regal.praefixe"}))
        << "the .import copy is moved into place, with the search's prefix table made for it";

    // Moving the clock between the installs shows that the time is asked for at each install:
    // 08:30:05 plus one hour must appear as 09:30:05 in the entry of release 13.
    clock->Set(Morning + 1h);
    store->InstallLocalFile(UserFile("tcm-arzneimittel", 13));
    EXPECT_EQ(changes, 2);
    const auto index = IndexOnDisk();
    ASSERT_EQ(index.Shelves.size(), 1U);
    EXPECT_EQ(index.Shelves[0].Number, 13);
    EXPECT_EQ(index.Shelves[0].FileName, "tcm-arzneimittel-13.regal");
    EXPECT_EQ(index.Shelves[0].InstalledAt.ToText(), "2026-12-17T09:30:05Z");
    EXPECT_EQ(
        store->GetShelves({}),
        (std::vector<ShelfFile>{{"tcm-arzneimittel", 13,
                                 (shelves / "tcm-arzneimittel" / "tcm-arzneimittel-13.regal").string()}}));
    // Installing a newer release changes the index but leaves the older file where it is. Only the
    // cleanup below removes it.
    EXPECT_TRUE(fs::exists(shelves / "tcm-arzneimittel" / "tcm-arzneimittel-12.regal"));

    // The return value counts releases, not files: release 12 goes together with its .praefixe
    // table, yet the result is 1. A second run finds nothing left and returns 0.
    EXPECT_EQ(store->Cleanup(), 1);
    EXPECT_EQ(log.Count("Alte Regalausgaben entfernt: tcm-arzneimittel-12"), 1U);
    EXPECT_EQ(RegalTests::FilesBelow(shelves / "tcm-arzneimittel"),
              (std::vector<std::string>{"tcm-arzneimittel-13.regal", "tcm-arzneimittel-13.regal.praefixe"}));
    EXPECT_EQ(store->Cleanup(), 0);
    EXPECT_EQ(changes, 2) << "cleanup raises no change";
    EXPECT_EQ(log.Count("Regal tcm-arzneimittel Ausgabe 13 installiert"), 1U);
}

TEST_F(StoreFixture, InstallKeepsOneReleasePerCodeSortedByCodeAndAFileAtItsPlaceStays) {
    auto store = MakeStore();
    int changes = 0;
    store->Changed().Abonnieren([&] { ++changes; });
    // The release already lies at the exact place the store would move it to, so source and target
    // are the same path. Install has to recognise this, because removing the source after placing
    // it would delete the shelf itself.
    const auto target = shelves / "zeta-regal" / "zeta-regal-2.regal";
    RegalTests::PlaceRelease("zeta-regal", 2, target);
    InstalledShelf info;
    info.Code = "zeta-regal";
    info.Number = 2;
    // The manifest text and signature come from the caller and must reach the index unchanged. A
    // local file has neither, which is why the entry of alpha-regal below holds no manifest at
    // all, rather than an empty one.
    info.ManifestJson = "{}";
    info.Signature = "c2lnbmF0dXI=";
    store->Install(info, target);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(changes, 1);

    store->InstallLocalFile(UserFile("alpha-regal", 1));
    // alpha-regal was installed second but is listed first, so the order is by code and not by
    // time of installation.
    EXPECT_EQ(Releases(store->GetInstalled()), (ReleaseList{{"alpha-regal", 1}, {"zeta-regal", 2}}));
    const auto onDisk = IndexOnDisk().Shelves;
    ASSERT_EQ(onDisk.size(), 2U);
    EXPECT_EQ(onDisk[1].ManifestJson, "{}");
    EXPECT_EQ(onDisk[1].Signature, "c2lnbmF0dXI=");
    EXPECT_EQ(onDisk[0].ManifestJson, std::nullopt);

    // A fresh store reads what the first one wrote.
    EXPECT_EQ(MakeStore()->GetInstalled(), store->GetInstalled());
}

// For each kind of planted object there are two cases, one where the copy in the download folder
// would go and one where the finished shelf would go. Every install must still succeed, and what
// lies outside must be unchanged.
TEST_F(StoreFixture, InstallingAsAnOrdinaryAccountNeverWritesThroughWhatOthersPutInTheStore) {
    using Ordavin::Test::Gelegtes;
    const Ordavin::Test::GewoehnlichesKonto account;
    if (!account.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    auto store = MakeStore();
    const fs::path outside = folder.File("draussen");
    fs::create_directories(outside);
    struct Case {
        std::string code;
        fs::path picked;
        std::optional<Gelegtes> planted;
    };
    std::vector<Case> cases;
    for (const auto art : Gelegtes::Arten)
        for (const bool atShelf : {false, true}) {
            // The reference is valid only until the next emplace_back, which may move the
            // elements, so it must not be kept beyond this round.
            auto& c = cases.emplace_back();
            // The element is already in the vector when its size is read, so the first code is
            // regal-b, from 'a' + 1. Each case gets its own letter, which keeps the targets apart
            // and lets the number of installed releases be compared with the number of cases.
            c.code = std::string("regal-") + static_cast<char>('a' + cases.size());
            const auto name = c.code + "-1.regal";
            // The copy of the user's pick in the downloads, and the shelf's own place.
            const auto where =
                atShelf ? shelves / c.code / name : store->DownloadDirectory() / (name + ".import");
            fs::create_directories(where.parent_path());
            c.planted.emplace(art, where, outside);
            c.picked = UserFile(c.code, 1);
        }
    // The parent of any name in the temporary folder is that folder itself. It is handed over
    // after all cases are set up, because the installs below run with the other account's rights
    // and must be able to write there.
    account.Uebergeben(fs::path(folder.File("x")).parent_path());

    {
        // The rights object lives only in this block, so the installs run under it and the checks
        // that follow do not.
        const Ordavin::Test::GewoehnlichesKonto::Rechte rights(account);
        for (const auto& c : cases)
            EXPECT_NO_THROW(store->InstallLocalFile(c.picked)) << c.code;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(c.planted->DraussenUnberuehrt());
        const auto shelf = shelves / c.code / (c.code + "-1.regal");
        // symlink_status looks at the entry itself. With a plain status call, a link left in place
        // would pass as a regular file as soon as its target was one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shelf)));
        EXPECT_EQ(RegalReader::Sha256(shelf.string()), RegalReader::Sha256(c.picked.string()));
    }
    EXPECT_EQ(Releases(store->GetInstalled()).size(), cases.size());
    EXPECT_TRUE(RegalTests::FilesBelow(store->DownloadDirectory()).empty());
}

// The index is parseable, but some entries are not usable. These are left out one by one instead
// of making the whole index count as unreadable.
TEST_F(StoreFixture, ReadingTheIndexKeepsTheHighestValidReleaseOfEachCodeAndRewritesNothing) {
    fs::create_directories(shelves);
    const std::string index = R"({"Shelves": [
        {"Code": "abc", "Number": 3}, null, {"Code": "abc", "Number": 5}, {"Code": "abc", "Number": 4},
        {"Code": "nul", "Number": 0}, {"Code": "ABC", "Number": 9}, {"Code": "../x", "Number": 1},
        {"Code": "def", "Number": 1}, {"Code": "def", "Number": 1, "FileName": "zweiter"}]})";
    RegalTests::WriteBytes((shelves / "installed.json").string(), index);
    auto store = MakeStore();
    const auto installed = store->GetInstalled();
    // Of abc 3, 5 and 4 the highest stays, wherever it stands in the list. The null entry, the
    // number 0, the capital letters and the code with a path in it are dropped, and of the two
    // equal def entries the first wins.
    EXPECT_EQ(Releases(installed), (ReleaseList{{"abc", 5}, {"def", 1}}));
    EXPECT_EQ(installed[1].FileName, "") << "on a tie the first entry stays";
    store->Cleanup();
    // The comparison is byte for byte, so even a rewrite with the same meaning would fail. Neither
    // listing nor cleanup may tidy the index on disk.
    EXPECT_EQ(RegalTests::ReadBytes((shelves / "installed.json").string()), index);
}

TEST_F(StoreFixture, AnUnreadableIndexIsRebuiltFromTheShelfFilesAndCleanupLosesNothing) {
    // Two releases of one code, one of another, a file whose manifest names another code, a file
    // under a foreign name, and a quarantined file.
    RegalTests::PlaceRelease("abc-regal", 1, shelves / "abc-regal" / "abc-regal-1.regal");
    RegalTests::PlaceRelease("abc-regal", 2, shelves / "abc-regal" / "abc-regal-2.regal");
    RegalTests::PlaceRelease("def-regal", 7, shelves / "def-regal" / "def-regal-7.regal");
    // If the rebuild trusted the manifest alone, this file would make abc-regal 3 the newest
    // release. It lies in the folder of another code, so the expected result stays at 2.
    RegalTests::PlaceRelease("abc-regal", 3, shelves / "def-regal" / "abc-regal-3.regal");
    // The manifest fits the folder and has the higher number, but the file name is not
    // def-regal-8.regal. The rebuild must therefore still choose release 7.
    RegalTests::PlaceRelease("def-regal", 8, shelves / "def-regal" / "kopie.regal");
    RegalTests::WriteBytes((shelves / "installed.json").string(), "{\"Shelves\": [{\"Code\": ");
    auto store = MakeStore();
    const auto rejected = RegalTests::PlaceRelease("ghi-regal", 1, folder.File("abgelehnt.regal"));
    const auto quarantined = store->Quarantine(rejected, "ghi-regal", 1, "Prüfsumme falsch");

    const auto installed = store->GetInstalled();
    ASSERT_EQ(Releases(installed), (ReleaseList{{"abc-regal", 2}, {"def-regal", 7}}));
    EXPECT_EQ(installed[0].FileName, "abc-regal-2.regal");
    EXPECT_EQ(installed[0].Sha256,
              RegalReader::Sha256((shelves / "abc-regal" / "abc-regal-2.regal").string()));
    EXPECT_EQ(installed[0].Size,
              static_cast<std::int64_t>(fs::file_size(shelves / "abc-regal" / "abc-regal-2.regal")));
    EXPECT_EQ(log.Count("Verzeichnis der Regale ist nicht lesbar und wird neu angelegt"), 1U);

    // The three are abc-regal-1, abc-regal-3 in the wrong folder, and kopie.regal. The cleanup
    // works from the rebuilt list; had the broken index been taken as empty, the two current
    // releases would have been removed as well.
    EXPECT_EQ(store->Cleanup(), 3);
    // There is no .praefixe file here because the releases were placed by hand and never went
    // through an install, which is what makes the table.
    EXPECT_EQ(RegalTests::FilesBelow(shelves / "abc-regal"), std::vector<std::string>{"abc-regal-2.regal"});
    EXPECT_EQ(RegalTests::FilesBelow(shelves / "def-regal"), std::vector<std::string>{"def-regal-7.regal"});
    EXPECT_TRUE(fs::exists(quarantined)) << "cleanup never touches the quarantine";
    EXPECT_EQ(log.Count("Verzeichnis der Regale ist nicht lesbar und wird neu angelegt"), 1U)
        << "logged once per store";

    // The next install writes a whole index again, with the rebuilt entries in it.
    store->InstallLocalFile(UserFile("xyz-regal", 1));
    EXPECT_EQ(Releases(IndexOnDisk().Shelves),
              (ReleaseList{{"abc-regal", 2}, {"def-regal", 7}, {"xyz-regal", 1}}));
}

// Covers both ways in: a local file, whose code is read from its manifest, and a direct Install,
// whose code comes from the caller.
TEST_F(StoreFixture, AHostileOrInvalidShelfCodeIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string code;
        std::int32_t number;
        std::string message;
    };
    const Case cases[] = {
        {"../x", 1, "Der Code darf nur Kleinbuchstaben ohne Umlaute, Ziffern und Bindestriche enthalten."},
        {"../../../../tmp/fremd", 1,
         "Der Code darf nur Kleinbuchstaben ohne Umlaute, Ziffern und Bindestriche enthalten."},
        {"Regal", 1, "Der Code darf nur Kleinbuchstaben ohne Umlaute, Ziffern und Bindestriche enthalten."},
        {"ab", 1, "Der Code muss 3 bis 40 Zeichen lang sein."},
        {"gut-regal", 0, "Die Nummer der Regalausgabe muss größer als 0 sein."},
    };
    auto store = MakeStore();
    int changes = 0;
    store->Changed().Abonnieren([&] { ++changes; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The refused code and number are inside the release, while the file name stays harmless
        // and the same in every round. Only a check of the manifest values can therefore refuse
        // the file.
        const auto file = RegalTests::PlaceRelease(c.code, c.number, folder.File("auswahl/fremd.regal"));
        // The snapshot covers the whole temporary folder, not only the data folder, so a file that
        // a code such as ../x had led out of the shelves folder would show up in the comparison.
        const auto before = RegalTests::FilesBelow(folder.File(""));
        try {
            store->InstallLocalFile(file);
            ADD_FAILURE() << "installed";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(RegalTests::FilesBelow(folder.File("")), before);
        EXPECT_FALSE(fs::exists(root));
    }
    EXPECT_EQ(changes, 0);

    // fremd.regal still exists from the last round, so the exception can only come from the check
    // of the code and not from a missing source.
    InstalledShelf info;
    info.Code = "../x";
    info.Number = 1;
    EXPECT_THROW(store->Install(info, folder.File("auswahl/fremd.regal")), std::invalid_argument);
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(StoreFixture, AFileThatIsNoShelfReleaseIsRefusedWithTheReadersMessage) {
    auto store = MakeStore();
    const auto text = folder.File("notiz.regal");
    RegalTests::WriteBytes(text, "Das ist kein Regal.");
    try {
        store->InstallLocalFile(text);
        ADD_FAILURE() << "installed";
    } catch (const RegalException& error) {
        EXPECT_STREQ(error.what(), RegalException::Beschaedigt);
    }
    // The file is read and refused before any folder is made, so even the data folder must not
    // exist afterwards.
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(StoreFixture, QuarantineNamesTheFileKeepsTheReasonAndOnlyTheFiveNewest) {
    auto store = MakeStore();
    const auto quarantine = store->QuarantineDirectory();
    EXPECT_EQ(quarantine, shelves / "quarantaene");
    EXPECT_EQ(store->DownloadDirectory(), shelves / ".download");

    // The name is built from code, number and the clock's time, here abc-regal, 4 and
    // 20261217-083005. The reason goes into a second file of the same name with .txt added.
    const auto first = store->Quarantine(RegalTests::PlaceRelease("abc-regal", 4, folder.File("a.regal")),
                                         "abc-regal", 4, "Signatur ungültig");
    EXPECT_EQ(first, quarantine / "abc-regal-4-20261217-083005.regal");
    EXPECT_EQ(RegalTests::ReadBytes(first.string() + ".txt"), "Signatur ungültig");
    EXPECT_EQ(log.Count("Regal abc-regal Ausgabe 4 verworfen: Signatur ungültig"), 1U);
    EXPECT_FALSE(fs::exists(folder.File("a.regal")));

    // A code from outside that breaks the code rule never becomes part of a path.
    const auto hostile =
        store->Quarantine(RegalTests::PlaceRelease("abc-regal", 4, folder.File("b.regal")), "../../x", 4, "");
    EXPECT_EQ(hostile, quarantine / "unbekannt-4-20261217-083005.regal");
    EXPECT_EQ(RegalTests::ReadBytes(hostile.string() + ".txt"), "");

    // Three more make five; a sixth file older than all of them goes at once, with its reason.
    const auto now = fs::file_time_type::clock::now();
    // The clock gives each file a different name, while the modification times are set one to
    // three minutes ahead to make these three the newest. Both must differ: equal names would
    // collide, and the retention goes by modification time.
    for (int i = 0; i < 3; ++i) {
        clock->Set(Morning + std::chrono::minutes(i + 1));
        const auto file = RegalTests::PlaceRelease("abc-regal", 4, folder.File("n.regal"));
        fs::last_write_time(file, now + std::chrono::minutes(i + 1));
        store->Quarantine(file, "abc-regal", 4, "neu");
    }
    // The sixth file has the latest time in its name but a modification time one hour in the past.
    // Sorting by name would keep it; sorting by modification time makes it the oldest, so it is
    // removed within the same call, which still returns the path it had.
    clock->Set(Morning + 1h);
    const auto old = RegalTests::PlaceRelease("abc-regal", 4, folder.File("alt.regal"));
    fs::last_write_time(old, now - 1h);
    const auto oldTarget = store->Quarantine(old, "abc-regal", 4, "alt");
    EXPECT_EQ(oldTarget, quarantine / "abc-regal-4-20261217-093005.regal");
    EXPECT_FALSE(fs::exists(oldTarget));
    EXPECT_FALSE(fs::exists(oldTarget.string() + ".txt"));
    EXPECT_TRUE(fs::exists(first)) << "the five newest are kept";
    // Five kept files, each with its .txt, make ten.
    EXPECT_EQ(RegalTests::FilesBelow(quarantine).size(), 10U);
}

TEST_F(StoreFixture, AQuarantineThatCannotMoveDeletesTheFile) {
    auto store = MakeStore();
    fs::create_directories(shelves);
    // A plain file under the name of the quarantine folder makes it impossible to create or enter
    // that folder. The call must not throw: it logs, deletes the rejected file and returns the
    // path it was given instead of one in the quarantine.
    RegalTests::WriteBytes(store->QuarantineDirectory().string(), "eine Datei, wo der Ordner hin soll");
    const auto file = RegalTests::PlaceRelease("abc-regal", 4, folder.File("a.regal"));
    EXPECT_EQ(store->Quarantine(file, "abc-regal", 4, "kaputt"), file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(log.Count("Datei " + file.string() + " ließ sich nicht in die Quarantäne legen"), 1U);
}

TEST_F(StoreFixture, AFailedInstallRaisesNoChangeAndKeepsTheIndex) {
    auto store = MakeStore();
    int changes = 0;
    store->Changed().Abonnieren([&] { ++changes; });
    store->InstallLocalFile(UserFile("abc-regal", 1));
    InstalledShelf info;
    info.Code = "abc-regal";
    info.Number = 2;
    // The source does not exist, so the install fails before the index is touched. The counter
    // stays at 1 from the first install, and release 1 stays listed.
    EXPECT_THROW(store->Install(info, folder.File("fehlt.regal")), fs::filesystem_error);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Releases(store->GetInstalled()), (ReleaseList{{"abc-regal", 1}}));

    // An index that cannot be written: the file moved, the index and its cache stay as they were, and
    // the next cleanup takes the orphan away.
    fs::remove(shelves / "installed.json");
    // A folder with something in it cannot be replaced by a file, so writing the index fails after
    // the shelf file has already been moved into place.
    fs::create_directories(shelves / "installed.json" / "inhalt");
    const auto file2 = RegalTests::PlaceRelease("abc-regal", 2, folder.File("zwei.regal"));
    EXPECT_ANY_THROW(store->Install(info, file2));
    EXPECT_EQ(changes, 1);
    // The index on disk is gone by now, so this answer comes from the store's cache. The cache may
    // take over release 2 only after the index was written, otherwise it would list a release no
    // index names.
    EXPECT_EQ(Releases(store->GetInstalled()), (ReleaseList{{"abc-regal", 1}}));
    EXPECT_EQ(store->Cleanup(), 1);
    EXPECT_FALSE(fs::exists(shelves / "abc-regal" / "abc-regal-2.regal"));
}

// Listing and cleanup wait for the same lock an install holds. If the event were raised while the
// lock was still held, the handler's first call would wait for its own thread.
TEST_F(StoreFixture, TheChangeEventFollowsTheLockSoAHandlerMayCallBackIn) {
    auto store = MakeStore();
    std::vector<ReleaseList> seen;
    store->Changed().Abonnieren([&] {
        seen.push_back(Releases(store->GetInstalled()));
        store->Cleanup();
    });
    store->InstallLocalFile(UserFile("abc-regal", 1));
    store->InstallLocalFile(UserFile("abc-regal", 2));
    // Each entry shows that the handler already sees the new release. The cleanup inside the
    // second event removes release 1 before InstallLocalFile returns, which the next check relies
    // on.
    EXPECT_EQ(seen, (std::vector<ReleaseList>{{{"abc-regal", 1}}, {{"abc-regal", 2}}}));
    EXPECT_FALSE(fs::exists(shelves / "abc-regal" / "abc-regal-1.regal"));
}

TEST_F(StoreFixture, TwoThreadsInstallingTwoShelvesAtOnceBothLand) {
    auto store = MakeStore();
    // Atomic because the handler runs on whichever thread made the install, and the two installs
    // may raise the event at the same moment.
    std::atomic<int> changes = 0;
    store->Changed().Abonnieren([&] { ++changes; });
    const auto first = UserFile("abc-regal", 1);
    const auto second = UserFile("def-regal", 3);
    for (int round = 0; round < 3; ++round) {
        // Both threads meet here before installing, so that the installs overlap as much as
        // possible. Without it the first thread could be finished before the second one starts.
        std::barrier start(2);
        std::thread a([&] {
            start.arrive_and_wait();
            store->InstallLocalFile(first);
        });
        std::thread b([&] {
            start.arrive_and_wait();
            store->InstallLocalFile(second);
        });
        a.join();
        b.join();
    }
    // Three rounds of two installs give six events, so installing the same release again also
    // counts as a change.
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(Releases(store->GetInstalled()), (ReleaseList{{"abc-regal", 1}, {"def-regal", 3}}));
    EXPECT_EQ(Releases(IndexOnDisk().Shelves), (ReleaseList{{"abc-regal", 1}, {"def-regal", 3}}));
    // The exact list also shows that no temporary or import copy is left over from any of the
    // rounds.
    EXPECT_EQ(RegalTests::FilesBelow(shelves),
              (std::vector<std::string>{"abc-regal/abc-regal-1.regal", "abc-regal/abc-regal-1.regal.praefixe",
                                        "def-regal/def-regal-3.regal", "def-regal/def-regal-3.regal.praefixe",
                                        "installed.json"}));
}

TEST_F(StoreFixture, CleanupTakesTheSearchPrefixTableOfAnOldReleaseAlong) {
    auto store = MakeStore();
    store->InstallLocalFile(UserFile("abc-regal", 2));
    store->InstallLocalFile(UserFile("abc-regal", 3));
    // From here on folder means the code folder and hides the fixture's temporary folder, so the
    // user files have to be made above.
    const auto folder = shelves / "abc-regal";
    for (const char* name :
         {"abc-regal-2.regal.praefixe", "abc-regal-3.regal.praefixe", "abc-regal-1.regal.praefixe"})
        RegalTests::WriteBytes((folder / name).string(), "x");
    EXPECT_EQ(store->Cleanup(), 1);
    // The current release keeps its table; a table without a release file is no shelf file and stays.
    EXPECT_EQ(RegalTests::FilesBelow(folder),
              (std::vector<std::string>{"abc-regal-1.regal.praefixe", "abc-regal-3.regal",
                                        "abc-regal-3.regal.praefixe"}));
}

TEST_F(StoreFixture, ListingAndCleanupNeedNoShelvesFolder) {
    auto store = MakeStore();
    // A missing folder counts as an empty store. Reading must neither fail nor create the folder
    // as a side effect.
    EXPECT_TRUE(store->GetShelves({}).empty());
    EXPECT_EQ(store->Cleanup(), 0);
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(StoreFixture, CleanupTouchesOnlyShelfFilesInCodeFolders) {
    auto store = MakeStore();
    store->InstallLocalFile(UserFile("abc-regal", 2));
    // Each name breaks a different condition for a shelf file: no code folder, the download folder
    // twice, a folder with a capital letter, a wrong ending, and a folder one level too deep.
    for (const char* name :
         {"lose.regal", ".download/abc-regal-1.regal.import", ".download/x-1.regal.part",
          "Gross/gross-1.regal", "abc-regal/notiz.txt", "abc-regal/tief/abc-regal-1.regal"})
        RegalTests::WriteBytes(
            (fs::create_directories((shelves / name).parent_path()), (shelves / name).string()), "x");
    // The link has a valid code as its name and leads to real shelf files. Followed, it would show
    // abc-regal-2.regal in a folder of another code, where it would look like something to remove.
    fs::create_directory_symlink(shelves / "abc-regal", shelves / "verweis");
    const auto quarantined = store->Quarantine(
        RegalTests::PlaceRelease("abc-regal", 1, folder.File("a.regal")), "abc-regal", 1, "abgelehnt");
    EXPECT_EQ(store->Cleanup(), 0);
    EXPECT_TRUE(fs::exists(quarantined)) << "the quarantine keeps its files by its own rule";
    // Three files from the install (index, shelf and prefix table), the six written above, and the
    // quarantined file with its reason make eleven. The link adds none.
    EXPECT_EQ(RegalTests::FilesBelow(shelves).size(), 11U);
}

namespace {

/// A clock that keeps an install inside the store's lock until the test lets it go.
class GateClock : public RegalTests::StillClock {
public:
    GateClock() : StillClock(Morning) {}
    // Reports that the install has come this far, then blocks until Open is called. Each call uses
    // up one Open, so a store that asked for the time twice in one install would hang here.
    Velmora::Core::Instant JetztUtc() const override {
        reached_.release();
        open_.acquire();
        return StillClock::JetztUtc();
    }
    void AwaitInstall() { reached_.acquire(); }
    void Open() { open_.release(); }

private:
    // Both start at 0, so whichever side comes first waits for the other. They are mutable because
    // the clock is asked through a const method.
    mutable std::binary_semaphore reached_{0};
    mutable std::binary_semaphore open_{0};
};

} // namespace

TEST_F(StoreFixture, ListingsWaitForARunningInstallAndTheirWaitCanBeStopped) {
    const auto gate = std::make_shared<GateClock>();
    ShelfStore store(RegalTests::OptionsIn(root), {}, gate);
    const auto file = UserFile("abc-regal", 1);
    std::thread install([&] { store.InstallLocalFile(file); });
    // After this returns, the install is waiting for the time with the lock held. The calls below
    // can then only wait; without this step they might run before the install had taken the lock.
    gate->AwaitInstall();

    // The gate is still closed, so the stop request is the only thing that can end the wait. It
    // comes from a second thread after 20 ms, which normally lets the first call start waiting;
    // Cleanup then gets a token that is already stopped.
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_THROW(store.GetInstalled(stop.get_token()), Velmora::Core::OperationCanceled);
    EXPECT_THROW(store.Cleanup(stop.get_token()), Velmora::Core::OperationCanceled);
    stopper.join();

    std::vector<InstalledShelf> listed;
    // It does not matter whether this thread reaches the lock before or after the gate opens,
    // since the lock is released only when the index holds the release. The vector is read only
    // after the join.
    std::thread lister([&] { listed = store.GetInstalled(); });
    gate->Open();
    install.join();
    lister.join();
    EXPECT_EQ(Releases(listed), (ReleaseList{{"abc-regal", 1}})) << "the listing came after the install";
}

TEST_F(StoreFixture, AFileFromAnotherFileSystemIsCopiedIntoPlaceWhole) {
    // A rename cannot cross file systems, so the store has to copy and then delete the source.
    // Different device numbers prove that this path is really taken; where they are equal the test
    // would only repeat the ordinary move.
    struct stat here {};
    struct stat there {};
    if (::stat(folder.File("").c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    // A folder of this test's own name in /dev/shm, removed however the test ends.
    const fs::path elsewhere = fs::path("/dev/shm") / fs::path(folder.File("")).parent_path().filename();
    // Used as a scope guard: the deleter removes the folder tree and frees no memory, so elsewhere
    // must be declared before it and outlive it. The error code keeps a failed removal from
    // throwing out of the destructor.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removal(&elsewhere,
                                                                             [](const fs::path* p) {
                                                                                 std::error_code ignored;
                                                                                 fs::remove_all(*p, ignored);
                                                                             });
    const auto file = RegalTests::PlaceRelease("abc-regal", 3, elsewhere / "abc-regal-3.regal");
    // A rename keeps the modification time by itself but a copy does not, so the store has to
    // carry it over. The value is taken before the install because the source is gone afterwards.
    const auto mtime = fs::last_write_time(file);
    auto store = MakeStore();
    InstalledShelf info;
    info.Code = "abc-regal";
    info.Number = 3;
    store->Install(info, file);
    const auto target = shelves / "abc-regal" / "abc-regal-3.regal";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(RegalReader::Sha256(target.string()),
              RegalReader::Sha256(RegalTests::Release("abc-regal", 3).string()));
    EXPECT_EQ(fs::last_write_time(target), mtime);
    // The table was made for the copy: the file it came from is another one.
    EXPECT_EQ(RegalTests::FilesBelow(shelves / "abc-regal"),
              (std::vector<std::string>{"abc-regal-3.regal", "abc-regal-3.regal.praefixe"}));
    EXPECT_TRUE(RegalTests::FilesBelow(elsewhere).empty());
}

// Whoever can write into the library's folder plants links where the store expects its own folders: no
// install, copy, quarantine or cleanup goes through them, and nothing outside the store changes.
TEST_F(StoreFixture, LinksPlantedInTheStoreAreNeverFollowed) {
    struct Case {
        std::string name;
        /// The place in the shelves folder that becomes a link to the outside folder.
        std::string link;
        std::function<void(ShelfStore&, const fs::path& outside)> act;
    };
    InstalledShelf info;
    info.Code = "abc-regal";
    info.Number = 2;
    // The actions differ in what they expect: installs throw, a quarantine falls back to deleting
    // the file, and a cleanup counts nothing. The loop then checks the same thing for all of them,
    // that the outside folder is unchanged.
    const std::vector<Case> cases = {
        {"a linked code folder", "abc-regal",
         [&](ShelfStore& store, const fs::path&) {
             const auto file = RegalTests::PlaceRelease("abc-regal", 2, folder.File("z.regal"));
             EXPECT_THROW(store.Install(info, file), fs::filesystem_error);
         }},
        {"a linked download folder", ".download",
         [&](ShelfStore& store, const fs::path&) {
             EXPECT_THROW(store.InstallLocalFile(UserFile("abc-regal", 2)), fs::filesystem_error);
         }},
        {"a linked quarantine", "quarantaene",
         [&](ShelfStore& store, const fs::path&) {
             const auto file = RegalTests::PlaceRelease("abc-regal", 2, shelves / ".download" / "q.regal");
             EXPECT_EQ(store.Quarantine(file, "abc-regal", 2, "abgelehnt"), file);
             EXPECT_FALSE(fs::exists(file)) << "the file given up is deleted in the store";
         }},
        {"a linked cleanup folder", "def-regal",
         [&](ShelfStore& store, const fs::path&) { EXPECT_EQ(store.Cleanup(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        auto store = MakeStore();
        // A real install first gives each case a working store with an index and a current
        // release. Only then is one of its folders exchanged for the link.
        store->InstallLocalFile(UserFile("abc-regal", 1));
        // Outside: six shelf files, old enough for a quarantine's retention to pick them.
        const fs::path outside = folder.File("draussen-" + c.link);
        fs::create_directories(outside);
        // Six is one more than a quarantine keeps, and at 24 to 29 hours they are older than
        // anything the case adds. A retention run that went through the link would therefore
        // delete at least one of them.
        for (int i = 0; i < 6; ++i) {
            const auto file = outside / ("alt-" + std::to_string(i) + ".regal");
            RegalTests::WriteBytes(file.string(), "fremd");
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 + i));
        }
        const auto before = RegalTests::FilesBelow(outside);
        // The link can only be created where nothing exists, so the real folder of that name is
        // taken away first, if there is one.
        fs::remove_all(shelves / c.link);
        fs::create_directory_symlink(outside, shelves / c.link);

        c.act(*store, outside);

        EXPECT_EQ(RegalTests::FilesBelow(outside), before);
        for (const auto& file : before)
            EXPECT_EQ(RegalTests::ReadBytes((outside / file).string()), "fremd") << file;
        // The link itself must survive too: replacing it with a real folder would leave the
        // outside files intact but would still not be the expected refusal.
        EXPECT_TRUE(fs::is_symlink(shelves / c.link));
    }

    // The shelves folder itself as a link: nothing is installed through it.
    fs::remove_all(root);
    const fs::path outside = folder.File("draussen-regale");
    fs::create_directories(outside);
    fs::create_directories(root);
    fs::create_directory_symlink(outside, shelves);
    auto store = MakeStore();
    EXPECT_THROW(store->InstallLocalFile(UserFile("abc-regal", 1)), fs::filesystem_error);
    // Reading is refused as well. An empty list would be the answer for a missing folder and would
    // hide that the place is taken by a link.
    EXPECT_THROW(store->GetInstalled(), fs::filesystem_error);
    EXPECT_EQ(RegalTests::FilesBelow(outside), std::vector<std::string>{});
}

// The store installs the file it was handed open, not whatever lies at its name later; a file written
// to after it was opened is refused.
TEST_F(StoreFixture, TheHeldFileIsInstalledAndAFileChangedSinceIsRefused) {
    auto store = MakeStore();
    InstalledShelf info;
    info.Code = "abc-regal";
    info.Number = 2;
    const auto download = shelves / ".download" / "abc-regal-2.regal.part";
    fs::create_directories(download.parent_path());
    RegalTests::PlaceRelease("abc-regal", 2, download);
    // Hold opens the file, and the fstat below records its state at that moment. Install later
    // gets both, so it can work on the open file and compare its state with the recorded one.
    auto held = store->Hold(download);
    struct stat opened {};
    ASSERT_EQ(::fstat(held.File.Get(), &opened), 0);
    // Another file takes the name after the checks.
    const auto foreign = RegalTests::PlaceRelease("abc-regal", 1, folder.File("fremd.regal"));
    // The rename gives the name to release 1, while the open descriptor still refers to the file
    // of release 2. Comparing the hash of the installed shelf with release 2 shows which of the
    // two the store used.
    fs::rename(foreign, download);
    store->Install(info, held, opened);
    const auto target = shelves / "abc-regal" / "abc-regal-2.regal";
    EXPECT_EQ(RegalReader::Sha256(target.string()),
              RegalReader::Sha256(RegalTests::Release("abc-regal", 2).string()));
    EXPECT_TRUE(fs::exists(download)) << "the name that no longer held the file stays";

    // Written to after it was opened: not what was checked.
    info.Number = 3;
    const auto third = shelves / ".download" / "abc-regal-3.regal.part";
    RegalTests::PlaceRelease("abc-regal", 3, third);
    auto changed = store->Hold(third);
    ASSERT_EQ(::fstat(changed.File.Get(), &opened), 0);
    // The pause gives the write a later time stamp than the one in opened, even where the file
    // system's clock ticks coarsely.
    std::this_thread::sleep_for(10ms);
    RegalTests::WriteBytes(third.string(), "anders");
    // Here the name and the open file still belong together, but the content is no longer what was
    // recorded. The store throws its own exception type and leaves both the shelf folder and the
    // index at release 2.
    EXPECT_THROW(store->Install(info, changed, opened), ShelfStore::ChangedFile);
    EXPECT_FALSE(fs::exists(shelves / "abc-regal" / "abc-regal-3.regal"));
    EXPECT_EQ(Releases(store->GetInstalled()), (ReleaseList{{"abc-regal", 2}}));
}

TEST(ShelfStoreError, TellsTheCauseInGermanAndMarksTheStoresOwnRefusals) {
    using KAVIRON::Wiki::Client::Core::Regale::ShelfStoreError;
    // For a cause from the system, such as ENOSPC, the text puts the reason in brackets and own is
    // false. ELOOP and EINVAL stand for the store's own refusal of a link or of something that is
    // not a regular file; there the sentence goes on after the path and own is true.
    const struct {
        int error;
        const char* text;
        bool own;
    } cases[] = {
        {ENOSPC,
         "Die Datei ließ sich nicht ablegen: „/regale/a-1.regal“ (kein Platz mehr auf dem Datenträger)",
         false},
        {EACCES, "Die Datei ließ sich nicht ablegen: „/regale/a-1.regal“ (Zugriff verweigert)", false},
        {ELOOP,
         "Die Datei ließ sich nicht ablegen: „/regale/a-1.regal“ ist eine Verknüpfung; die Bibliothek folgt "
         "im "
         "Ordner ihrer Regale keiner Verknüpfung.",
         true},
        {EINVAL, "Die Datei ließ sich nicht ablegen: „/regale/a-1.regal“ ist keine gewöhnliche Datei.", true},
    };
    for (const auto& c : cases) {
        try {
            // The error is caught as filesystem_error, so callers that know only the standard type
            // get the German text from what() and the unchanged error number from code(). The cast
            // to the store's type is needed only for Own().
            ShelfStoreError::Throw("Die Datei ließ sich nicht ablegen", "/regale/a-1.regal", c.error);
        } catch (const fs::filesystem_error& thrown) {
            EXPECT_STREQ(thrown.what(), c.text);
            EXPECT_EQ(dynamic_cast<const ShelfStoreError&>(thrown).Own(), c.own) << c.text;
            EXPECT_EQ(thrown.code().value(), c.error);
        }
    }
}
