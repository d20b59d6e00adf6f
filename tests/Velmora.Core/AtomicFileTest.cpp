/*
 * Checks on a real file system that WriteFileAtomically and WriteFileAt fill a fresh temporary
 * file beside the target and then rename it into place. Every test gets its own folder from the
 * fixture and looks at what is left there afterwards. Temporary files are gone once a write
 * succeeds, so an inotify watch records their names while it runs. Some tests change state of the
 * whole process, such as the umask, the file size limit or a signal handler, and put it back
 * before they examine the files.
 */
#include <Fremdkonto.h>
#include <Gelegtes.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/FileDescriptor.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Ordavin::Test::Gelegtes;
using Velmora::Core::AtomicFileError;
using Velmora::Core::FileDescriptor;
using Velmora::Core::TemporaryName;
using Velmora::Core::WriteFileAt;
using Velmora::Core::WriteFileAtomically;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "ordavin-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps \r\n and null bytes as they are. A file that cannot be opened reads as
    // empty text, so a match with non-empty content also proves that the file exists.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

/// The names of the files made in a folder while it watches, in their order.
class CreatedNames {
public:
    // Only events after this point are recorded, so the object must exist before the first write.
    // IN_CREATE does not report a rename, which is how a target created directly is told apart
    // from one renamed into place. IN_NONBLOCK lets Taken stop when the queue is empty instead of
    // waiting.
    explicit CreatedNames(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_.Get() < 0 || ::inotify_add_watch(fd_.Get(), folder.c_str(), IN_CREATE) < 0)
            throw std::runtime_error("inotify");
    }
    // Reading consumes the events, so a second call returns only names created since the first.
    std::vector<std::string> Taken() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(fd_.Get(), buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                // One read can deliver several events of different lengths. The name is padded
                // with null bytes that len includes, so the text ends at the first null while the
                // step to the next event must use len.
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                names.emplace_back(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    FileDescriptor fd_;
};

// Expects the stem, a dot, 16 lowercase hex digits and the suffix. For "bericht.json" and ".neu"
// that is 12 + 1 + 16 + 4 = 33 characters. The length is compared first, so the start and the end
// cannot overlap and the substring covers exactly the digits.
bool IsTemporaryOf(const std::string& name, const std::string& stem, const std::string& suffix) {
    if (name.size() != stem.size() + 1 + 16 + suffix.size() || !name.starts_with(stem + ".") ||
        !name.ends_with(suffix))
        return false;
    return name.substr(stem.size() + 1, 16).find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

TEST_F(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    const auto target = folder_ / "arbeitsplatz.json";
    WriteFileAtomically(target, "alt", ".neu");
    // The explicit length of 7 carries the null byte and the x behind it; a plain literal would
    // end at the null. The new content must therefore be written by length.
    WriteFileAtomically(target, std::string("neu\r\n\0x", 7), ".neu");
    EXPECT_EQ(Read(target), std::string("neu\r\n\0x", 7));
    EXPECT_FALSE(fs::exists(folder_ / "arbeitsplatz.json.neu"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, SetsTheRequestedModeWhateverTheUmask) {
    const auto target = folder_ / "code.txt";
    // With a umask of 0 nothing is masked away, so 0600 can only come from the requested mode. The
    // old umask is restored before the first assertion can leave the test.
    const auto old = ::umask(0);
    WriteFileAtomically(target, "geheim", ".tmp", 0600);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFile, FailureLeavesTheTargetUntouched) {
    const auto target = folder_ / "bleibt.txt";
    WriteFileAtomically(target, "alt");
    // A file size limit makes the write itself fail, for root as well.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when the limit is exceeded. Ignored, it lets the write
    // fail with EFBIG, which the error reports as file_too_large.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. The three
    // bytes of "alt" are already on disk and are not affected.
    tight.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    try {
        WriteFileAtomically(target, "neu und länger");
        ADD_FAILURE() << "written beyond the size limit";
    } catch (const AtomicFileError& error) {
        EXPECT_EQ(error.Code(), std::errc::file_too_large);
        EXPECT_EQ(std::string(error.what()),
                  "Die Datei „" + target.string() +
                      "“ konnte nicht geschrieben werden (schreiben: " + error.Code().message() + ").");
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(Read(target), "alt");
    // The temporary file of the failed write must be gone as well, not just the target unchanged.
    EXPECT_EQ(Names(), std::set<std::string>{"bleibt.txt"});

    // A missing parent folder is an error; it is not created on the way.
    EXPECT_THROW(WriteFileAtomically(folder_ / "fehlt" / "x.txt", "neu"), AtomicFileError);
}

TEST_F(AtomicFile, WritesThroughAFreshTemporaryFileNamedAfterTheTarget) {
    // The third case writes relative to this descriptor, and its lambda captures it by reference,
    // so it must stay open until the loop ends.
    const FileDescriptor open(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(open.Get(), 0);
    const struct {
        const char* art;
        std::function<void(const std::string& content)> write;
        std::string stem, suffix;
    } cases[] = {
        {"Pfad", [&](const std::string& c) { WriteFileAtomically(folder_ / "bericht.json", c, ".neu"); },
         "bericht.json", ".neu"},
        {"verborgen",
         [&](const std::string& c) {
             WriteFileAtomically(folder_ / "bericht.json", c, TemporaryName::Hidden());
         },
         ".bericht.json", ".tmp"},
        {"im offenen Ordner",
         [&](const std::string& c) {
             WriteFileAt(open.Get(), "bericht.json", folder_ / "bericht.json", c, TemporaryName::Hidden());
         },
         ".bericht.json", ".tmp"},
    };
    // A new watch for each case keeps the names of one case out of the next. From the second case
    // on the target already exists, so overwriting it directly would raise no create event and the
    // count of two would fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.art);
        const CreatedNames created(folder_);
        c.write("eins");
        c.write("zwei");
        const auto names = created.Taken();
        // Each write makes its own temporary file, and the target only ever gets a name by a rename.
        ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
        EXPECT_NE(names[0], names[1]);
        for (const auto& name : names)
            EXPECT_TRUE(IsTemporaryOf(name, c.stem, c.suffix)) << name;
        EXPECT_EQ(Read(folder_ / "bericht.json"), "zwei");
        EXPECT_EQ(Names(), std::set<std::string>{"bericht.json"});
    }
}

// Plants each kind of Gelegtes once at the target name and once at the target name plus the
// suffix, then writes under the rights of a second account. Something at the target must be
// replaced, something beside it must stay, and the folder outside must not change.
TEST_F(AtomicFile, NeverWritesThroughNorTakesUpWhatOthersPutInTheFolder) {
    const Ordavin::Test::GewoehnlichesKonto account;
    if (!account.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    const auto outside = folder_ / "draussen";
    fs::create_directory(outside);
    struct Case {
        std::string art;
        fs::path folder;
        std::optional<Gelegtes> planted;
        bool atTarget;
    };
    std::vector<Case> cases;
    for (const auto art : Gelegtes::Arten)
        for (const bool atTarget : {false, true}) {
            // The reference is valid only until the next emplace_back, which may move the
            // elements. The new case already counts in cases.size(), so folder numbering starts at
            // 1.
            auto& c = cases.emplace_back();
            c.art = Gelegtes::Name(art) + (atTarget ? " am Zielnamen" : " am alten temporären Namen");
            c.folder = folder_ / ("geteilt" + std::to_string(cases.size()));
            c.atTarget = atTarget;
            fs::create_directory(c.folder);
            c.planted.emplace(art, c.folder / (atTarget ? "rezept.pdf" : "rezept.pdf.neu"), outside);
        }
    // A folder at the old temporary name made earlier versions fail; it is no hindrance now.
    fs::create_directory(folder_ / "mitOrdner");
    fs::create_directory(folder_ / "mitOrdner" / "rezept.pdf.neu");
    // The hand-over comes after all folders and planted entries exist, so that it can cover the
    // finished tree.
    account.Uebergeben(folder_);

    {
        // The scope limits the object to the writes; it is destroyed before the results are
        // examined.
        const Ordavin::Test::GewoehnlichesKonto::Rechte rights(account);
        for (const auto& c : cases)
            EXPECT_NO_THROW(WriteFileAtomically(c.folder / "rezept.pdf", "%PDF-neu", ".neu", 0600)) << c.art;
        EXPECT_NO_THROW(WriteFileAtomically(folder_ / "mitOrdner" / "rezept.pdf", "%PDF-neu", ".neu"));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.art);
        EXPECT_TRUE(c.planted->DraussenUnberuehrt());
        // symlink_status does not follow links, so a link still standing at the target name fails
        // here even if it leads to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.folder / "rezept.pdf")));
        EXPECT_EQ(Read(c.folder / "rezept.pdf"), "%PDF-neu");
        EXPECT_EQ(fs::status(c.folder / "rezept.pdf").permissions(), fs::perms(0600));
        if (!c.atTarget) {
            EXPECT_TRUE(c.planted->Liegt());
        }
        // An entry planted at the target has been replaced, leaving one file; one planted beside
        // it remains, making two. Any leftover temporary file would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(c.folder), fs::directory_iterator()),
                  c.atTarget ? 1 : 2);
    }
    EXPECT_EQ(Read(folder_ / "mitOrdner" / "rezept.pdf"), "%PDF-neu");
    EXPECT_TRUE(fs::is_directory(folder_ / "mitOrdner" / "rezept.pdf.neu"));
}
