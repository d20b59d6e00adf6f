#include <Fremdkonto.h>
#include <Velmora.Core/OwnFile.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Velmora::Core::OpenOwnFile;

namespace {

std::string Inhalt(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), {}};
}

} // namespace

// A part file, log or lock file in a folder that others write: written as an ordinary account, a new
// one is made, its own one is continued, and whatever another account put at the name is refused.
TEST(OwnFile, ContinuesOnlyAPlainFileOfItsOwnAndMakesANewOneExclusively) {
    const Ordavin::Test::GewoehnlichesKonto konto;
    if (!konto.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    std::string vorlage = (fs::temp_directory_path() / "ordavin-ownfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(vorlage.data()), nullptr);
    const fs::path wurzel = vorlage;
    const auto ordner = wurzel / "geteilt";
    const auto draussen = wurzel / "draussen";
    fs::create_directories(ordner);
    fs::create_directories(draussen);
    std::ofstream(ordner / "eigen") << "bisher";
    konto.Uebergeben(ordner);
    // Put there by someone else (root stands for the other account here): a file of theirs that the
    // account may write, a link out, a second name of a file outside.
    std::ofstream(draussen / "ziel") << "draussen";
    fs::create_symlink(draussen / "ziel", ordner / "link");
    fs::create_hard_link(draussen / "ziel", ordner / "zweit");
    std::ofstream(ordner / "fremd") << "fremd";
    ::chmod((ordner / "fremd").c_str(), 0666);
    ::chmod((draussen / "ziel").c_str(), 0666);
    ::chmod(wurzel.c_str(), 0755);

    {
        const Ordavin::Test::GewoehnlichesKonto::Rechte rechte(konto);
        const auto neu = OpenOwnFile(ordner / "neu", O_WRONLY | O_APPEND, 0600);
        EXPECT_GE(neu.Get(), 0) << std::strerror(errno);
        const auto eigen = OpenOwnFile(ordner / "eigen", O_WRONLY | O_APPEND, 0600);
        ASSERT_GE(eigen.Get(), 0) << std::strerror(errno);
        EXPECT_EQ(::write(eigen.Get(), "+", 1), 1);
        const std::pair<const char*, int> gelegt[] = {{"link", ELOOP}, {"zweit", EEXIST}, {"fremd", EEXIST}};
        for (const auto& [name, fehler] : gelegt) {
            errno = 0;
            EXPECT_LT(OpenOwnFile(ordner / name, O_WRONLY | O_APPEND, 0600).Get(), 0) << name;
            EXPECT_EQ(errno, fehler) << name;
        }
    }
    EXPECT_EQ(Inhalt(ordner / "eigen"), "bisher+");
    EXPECT_EQ(Inhalt(draussen / "ziel"), "draussen");
    EXPECT_EQ(Inhalt(ordner / "fremd"), "fremd");
    struct stat neu {};
    ASSERT_EQ(::stat((ordner / "neu").c_str(), &neu), 0);
    EXPECT_EQ(neu.st_mode & 07777, 0600u);
    fs::remove_all(wurzel);
}
