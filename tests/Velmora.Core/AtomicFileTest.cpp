#include <Velmora.Core/AtomicFile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Velmora::Core::AtomicFileError;
using Velmora::Core::WriteFileAtomically;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("ordavin-atomic-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder_;
};

} // namespace

TEST_F(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    const auto target = folder_ / "arbeitsplatz.json";
    WriteFileAtomically(target, "alt", ".neu");
    WriteFileAtomically(target, std::string("neu\r\n\0x", 7), ".neu");
    EXPECT_EQ(Read(target), std::string("neu\r\n\0x", 7));
    EXPECT_FALSE(fs::exists(folder_ / "arbeitsplatz.json.neu"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, SetsTheRequestedModeWhateverTheUmask) {
    const auto target = folder_ / "code.txt";
    const auto old = ::umask(0);
    WriteFileAtomically(target, "geheim", ".tmp", 0600);
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFile, FailureLeavesTheTargetUntouched) {
    const auto target = folder_ / "bleibt.txt";
    WriteFileAtomically(target, "alt");
    // A folder standing where the temporary file must go makes the write fail.
    fs::create_directory(folder_ / "bleibt.txt.tmp");
    EXPECT_THROW(WriteFileAtomically(target, "neu"), AtomicFileError);
    EXPECT_EQ(Read(target), "alt");
    EXPECT_THROW(WriteFileAtomically(folder_ / "fehlt" / "x.txt", "neu"), AtomicFileError);
}
