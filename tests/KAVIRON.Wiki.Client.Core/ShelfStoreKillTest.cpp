#include "ShelfStoreTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Options/ClientJsonContext.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using KAVIRON::Wiki::Client::Core::Options::ClientJsonContext;
using KAVIRON::Wiki::Client::Core::Regale::InstalledShelvesFile;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using KAVIRON::Wiki::Client::Core::Regale::ShelfStore;

/// Where the child is stopped: when the store asks the clock for the install time (the file is in
/// place, the index not yet written), or when it logs the install (the index is written).
enum class Point { BeforeIndex, AfterIndex };

/// Tells the parent through the pipe that the point is reached, then waits to be killed there.
[[noreturn]] void Halt(int pipe) {
    const char reached = 'K';
    (void)!::write(pipe, &reached, 1);
    for (;;)
        ::pause();
}

class HaltingClock : public RegalTests::StillClock {
public:
    explicit HaltingClock(int pipe) : StillClock(Velmora::Core::UtcNow()), pipe_(pipe) {}
    Velmora::Core::Instant JetztUtc() const override { Halt(pipe_); }

private:
    int pipe_;
};

/// The child: installs release 12, then release 13 of a user file until the point.
[[noreturn]] void Child(const fs::path& root, const fs::path& picked, Point point, int pipe) {
    try {
        // Written here rather than from the process's stock, whose folder a killed child never removes.
        RegalTests::WriteRelease("tcm-regal", 12, picked / "tcm-regal-12.regal");
        RegalTests::WriteRelease("tcm-regal", 13, picked / "tcm-regal-13.regal");
        ShelfStore(RegalTests::OptionsIn(root)).InstallLocalFile(picked / "tcm-regal-12.regal");
        const auto log = [pipe](Velmora::Selbstupdate::ProtokollEbene, std::string_view text,
                                std::exception_ptr) {
            if (text == "Regal tcm-regal Ausgabe 13 installiert")
                Halt(pipe);
        };
        if (point == Point::BeforeIndex)
            ShelfStore(RegalTests::OptionsIn(root), {}, std::make_shared<HaltingClock>(pipe))
                .InstallLocalFile(picked / "tcm-regal-13.regal");
        else
            ShelfStore(RegalTests::OptionsIn(root), log).InstallLocalFile(picked / "tcm-regal-13.regal");
    } catch (...) {
    }
    const char failed = 'F';
    (void)!::write(pipe, &failed, 1);
    ::_exit(3);
}

} // namespace

TEST(ShelfStoreKill, AChildKilledInTheMiddleOfAnInstallLeavesNoHalfFileAndTheNextStartIsClean) {
    struct Case {
        const char* name;
        Point point;
        /// The release the index names after the kill, and the one the next cleanup removes.
        std::int32_t listed;
        std::int32_t removed;
    };
    const Case cases[] = {
        {"vor dem Verzeichnis", Point::BeforeIndex, 12, 13},
        {"nach dem Verzeichnis", Point::AfterIndex, 13, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegalTests::TempFolder folder;
        const fs::path root = folder.File("daten");
        const fs::path picked = folder.File("auswahl");
        const fs::path shelves = root / "regale";

        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            Child(root, picked, c.point, pipe[1]);
        }
        ::close(pipe[1]);
        pollfd wait{pipe[0], POLLIN, 0};
        char reached = 0;
        const bool signalled = ::poll(&wait, 1, 60'000) == 1 && ::read(pipe[0], &reached, 1) == 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe[0]);
        ASSERT_TRUE(signalled && reached == 'K') << "the child did not reach the point";
        ASSERT_TRUE(WIFSIGNALED(status));

        // Every file under a real name is whole: each shelf file is one of the releases, byte for byte,
        // the index reads, and no temporary file is left.
        for (const auto& file : RegalTests::FilesBelow(shelves)) {
            EXPECT_FALSE(file.ends_with(".tmp")) << file;
            if (!file.ends_with(".regal"))
                continue;
            const auto name = fs::path(file).filename();
            EXPECT_EQ(RegalReader::Sha256((shelves / file).string()),
                      RegalReader::Sha256((picked / name).string()))
                << file;
        }
        EXPECT_TRUE(RegalTests::FilesBelow(shelves / ".download").empty());
        const auto index = ClientJsonContext::Read<InstalledShelvesFile>(
            RegalTests::ReadBytes((shelves / "installed.json").string()));
        ASSERT_TRUE(index);
        ASSERT_EQ(index->Shelves.size(), 1U);
        EXPECT_EQ(index->Shelves[0].Number, c.listed);

        // The next start lists the release of the index, opens it, and its cleanup takes the other one.
        ShelfStore next(RegalTests::OptionsIn(root));
        const auto listed = next.GetShelves({});
        ASSERT_EQ(listed.size(), 1U);
        EXPECT_EQ(listed[0].Number, c.listed);
        EXPECT_NO_THROW(RegalReader::Oeffnen(listed[0].Path));
        EXPECT_EQ(next.Cleanup(), 1);
        EXPECT_FALSE(fs::exists(next.FileOf("tcm-regal", c.removed)));
        EXPECT_EQ(RegalTests::FilesBelow(shelves),
                  (std::vector<std::string>{
                      "installed.json", "tcm-regal/tcm-regal-" + std::to_string(c.listed) + ".regal",
                      "tcm-regal/tcm-regal-" + std::to_string(c.listed) + ".regal.praefixe"}));
    }
}
