/*
 * Tests a file that is created under a random temporary name in a folder given by descriptor, and
 * that either gets a final name or disappears with its object. ClaimName takes a name only if
 * nothing stands there, ReplaceName overwrites it, and Keep leaves the file under its temporary
 * name. The fixture gives each test a new folder, hands its descriptor to the class and checks the
 * outcome through the path. The last test repeats the claim in child processes where the kernel
 * refuses the usual system calls.
 */
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/TemporaryFileAt.h>
#include <Velmora.Core/Text.h>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Velmora::Core::FileDescriptor;
using Velmora::Core::TemporaryFileAt;

namespace {

class TemporaryFileAtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string and not a
        // temporary's c_str.
        std::string pattern = (fs::temp_directory_path() / "velmora-temporary-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
        folder_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(folder_.Get(), 0);
    }
    void TearDown() override { fs::remove_all(path_); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts links as entries without following them, so a forgotten temporary file shows up in
    // the total.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(path_), fs::directory_iterator()));
    }

    fs::path path_;
    FileDescriptor folder_{-1};
};

using TemporaryFileAtDeathTest = TemporaryFileAtTest;

// Accepts lower-case digits only. An empty text would pass as well, so the caller checks the
// length first.
bool IsHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

/// What stands at a name before a claim.
enum class Planted { Nothing, File, Link, DanglingLink, Folder };

// The dangling link points to a path that is never created, so a claim that followed it would make
// a new file there.
void Plant(const fs::path& where, Planted what, const fs::path& elsewhere) {
    switch (what) {
    case Planted::Nothing:
        break;
    case Planted::File:
        std::ofstream(where) << "alt";
        break;
    case Planted::Link:
        fs::create_symlink(elsewhere, where);
        break;
    case Planted::DanglingLink:
        fs::create_symlink(elsewhere.string() + "-fehlt", where);
        break;
    case Planted::Folder:
        fs::create_directory(where);
        break;
    }
}

} // namespace

TEST_F(TemporaryFileAtTest, MakesAFreshRandomNameWithTheExactModeAndRemovesItWhenUnnamed) {
    // With this mask a plain open with 0644 would give 0600, so the check for 0644 shows that the
    // mode does not depend on the mask. The mask belongs to the whole process and is put back
    // right after both files exist.
    const auto old = ::umask(077);
    // Leftovers of a crash and a link someone put there: none of them is ever taken up.
    std::ofstream(path_ / "bericht.json.neu") << "Rest";
    // This link has the shape of a generated name, so it also shows that names of this pattern are
    // not cleaned up.
    fs::create_symlink(path_ / "bericht.json.neu", path_ / "bericht.json.0123456789abcdef.neu");
    std::string first, second;
    {
        TemporaryFileAt a(folder_.Get(), "bericht.json", ".neu", 0644);
        TemporaryFileAt b(folder_.Get(), "bericht.json", ".neu", 0644);
        ::umask(old);
        first = a.Name();
        second = b.Name();
        for (const auto& name : {first, second}) {
            // 13 characters of prefix, 16 hex digits and 4 of suffix; the substr below relies on
            // this length.
            ASSERT_EQ(name.size(), std::string("bericht.json.").size() + 16 + 4) << name;
            EXPECT_TRUE(name.starts_with("bericht.json.")) << name;
            EXPECT_TRUE(IsHex(name.substr(13, 16))) << name;
            EXPECT_TRUE(name.ends_with(".neu")) << name;
            struct stat info {};
            // lstat describes the entry itself, so a link to a regular file would fail the next
            // check.
            ASSERT_EQ(::lstat((path_ / name).c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0644u);
        }
        EXPECT_NE(first, second);
        a.Write("eins");
        EXPECT_EQ(Read(path_ / first), "eins");
        b.Keep();
    }
    // symlink_status does not follow links, so even a dangling one would count as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path_ / first)));
    EXPECT_TRUE(fs::exists(path_ / second));
    EXPECT_EQ(Read(path_ / "bericht.json.neu"), "Rest");
    EXPECT_TRUE(fs::is_symlink(path_ / "bericht.json.0123456789abcdef.neu"));
    // The leftover, the link and the kept second file remain; the first went with its object.
    EXPECT_EQ(Entries(), 3u);
}

TEST_F(TemporaryFileAtTest, CutsALongBaseAtACharacterBoundary) {
    std::string base;
    // The base is 301 bytes long: one for x and two for each of 150 letters. Dot, 16 digits and
    // suffix take 21 of the 255 bytes a name may have, leaving 234. That falls inside a letter
    // because of the leading x, so the cut moves back to 233 and the name has 254 bytes.
    for (int i = 0; i < 150; ++i)
        base += "ä";
    TemporaryFileAt file(folder_.Get(), "x" + base, ".neu", 0600);
    EXPECT_LE(file.Name().size(), 255u);
    EXPECT_GE(file.Name().size(), 254u);
    EXPECT_TRUE(Velmora::Core::Text::IsValidUtf8(file.Name()));
    EXPECT_TRUE(file.Name().starts_with("xää"));
    EXPECT_TRUE(fs::exists(path_ / file.Name()));
}

TEST_F(TemporaryFileAtTest, ClaimsOnlyANameThatNothingHas) {
    const auto elsewhere = path_ / "anderswo";
    std::ofstream(elsewhere) << "anderswo";
    const std::vector<std::pair<Planted, bool>> cases{
        {Planted::Nothing, true},       {Planted::File, false},   {Planted::Link, false},
        {Planted::DanglingLink, false}, {Planted::Folder, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto [planted, claimed] = cases[i];
        SCOPED_TRACE(static_cast<int>(planted));
        const std::string target = "ziel" + std::to_string(i) + ".pdf";
        Plant(path_ / target, planted, elsewhere);
        // Looks at the entry itself, so replacing a link by a file would be noticed as a change of
        // type.
        const auto before = fs::symlink_status(path_ / target).type();
        TemporaryFileAt file(folder_.Get(), target, ".neu", 0644);
        file.Write("neu");
        EXPECT_EQ(file.ClaimName(target), claimed);
        // Name still gives the temporary name after a successful claim; that entry must be gone
        // then, and must still be there after a refused one.
        EXPECT_EQ(fs::exists(fs::symlink_status(path_ / file.Name())), !claimed);
        if (claimed) {
            EXPECT_EQ(Read(path_ / target), "neu");
        } else {
            EXPECT_EQ(fs::symlink_status(path_ / target).type(), before);
            if (planted == Planted::File) {
                EXPECT_EQ(Read(path_ / target), "alt");
            }
            // The file then takes another name, and only that one.
            EXPECT_TRUE(file.ClaimName(target + ".2"));
            EXPECT_EQ(Read(path_ / (target + ".2")), "neu");
        }
    }
    // Two of the planted links lead to this path or next to it; unchanged content proves that
    // nothing was written through the first.
    EXPECT_EQ(Read(elsewhere), "anderswo");
}

TEST_F(TemporaryFileAtTest, ReplacesANameOnlyWhenAsked) {
    std::ofstream(path_ / "ziel.pdf") << "alt";
    TemporaryFileAt file(folder_.Get(), "ziel.pdf", ".neu", 0644);
    file.Write("neu");
    // A refused claim does not use up the file: the same object can still replace the name
    // afterwards.
    EXPECT_FALSE(file.ClaimName("ziel.pdf"));
    EXPECT_EQ(Read(path_ / "ziel.pdf"), "alt");
    file.ReplaceName("ziel.pdf");
    EXPECT_EQ(Read(path_ / "ziel.pdf"), "neu");
    EXPECT_EQ(Entries(), 1u);
}

namespace {

/// Makes the kernel refuse renaming without replacing (as NFS and FUSE mounts do) and, with
/// `refuseLinks`, hard links too (as FAT does), for this process and its children.
bool RefuseClaimSteps(bool refuseLinks) {
#if defined(__x86_64__)
    constexpr unsigned Arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned Arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // No system call has the number ~0u, so without refuseLinks the comparison for linkat never
    // matches.
    const unsigned linkCall = refuseLinks ? __NR_linkat : ~0u;
    // The last two numbers of a jump say how many instructions to skip when the comparison holds
    // and when it fails. A foreign architecture skips 5 and lands on ALLOW. For renameat2 the
    // flags decide: zero skips 1 to ALLOW, anything else skips 2 to EINVAL. Other calls are
    // compared with linkCall, where a match skips 2 to EPERM. Inserting an instruction means
    // recounting the jumps across it.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 2),
        // The flags' low word: a plain rename (no flags) still works.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 2),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, linkCall, 2, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // Without the first call an unprivileged process may not install a filter. A filter cannot be
    // taken off again, so this belongs in a child process.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

/// Whether a child process can refuse system calls to itself here.
bool CanRefuseClaimSteps() {
    const pid_t child = ::fork();
    // The rename of "/" would fail anyway, so the error code must be the filter's EINVAL to count.
    // _exit keeps the child from running the exit handlers inherited from the test program.
    if (child == 0)
        ::_exit(RefuseClaimSteps(true) && ::renameat2(AT_FDCWD, "/", AT_FDCWD, "/", RENAME_NOREPLACE) != 0 &&
                        errno == EINVAL
                    ? 0
                    : 1);
    int status = 0;
    // A failed fork, a child ended by a signal and a nonzero exit code all count as no, and the
    // test is then skipped.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(TemporaryFileAtDeathTest, ClaimsWithoutReplacingWhereTheFileSystemLacksTheOneStepClaim) {
    if (!CanRefuseClaimSteps())
        GTEST_SKIP() << "Der Kernel lässt hier keinen seccomp-Filter zu";
    // The first round refuses just the rename with flags, the second refuses linkat too; a plain
    // rename stays possible in both.
    for (const bool refuseLinks : {false, true}) {
        SCOPED_TRACE(refuseLinks ? "ohne harte Links" : "mit harten Links");
        const std::string free = std::string("frei") + (refuseLinks ? "2" : "1");
        const std::string taken = std::string("belegt") + (refuseLinks ? "2" : "1");
        std::ofstream(path_ / taken) << "alt";
        // The block runs in a child, so the filter never reaches the test program itself. Each
        // failed check sets its own bit in the exit code: 12, for example, means the free name was
        // not claimed (4) and does not hold the new content (8). Code 100 means the filter could
        // not be installed. Leaving through _Exit skips TearDown, which would delete the folder
        // the parent still reads.
        EXPECT_EXIT(
            {
                int failures = 0;
                if (!RefuseClaimSteps(refuseLinks))
                    std::_Exit(100);
                try {
                    TemporaryFileAt file(folder_.Get(), "x", ".neu", 0644);
                    file.Write("neu");
                    failures |= file.ClaimName(taken) ? 1 : 0;
                    failures |= Read(path_ / taken) == "alt" ? 0 : 2;
                    failures |= file.ClaimName(free) ? 0 : 4;
                    failures |= Read(path_ / free) == "neu" ? 0 : 8;
                    failures |= fs::exists(path_ / file.Name()) ? 16 : 0;
                } catch (const std::exception& error) {
                    std::cerr << error.what() << "\n";
                    failures |= 32;
                }
                std::_Exit(failures);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(Read(path_ / free), "neu");
        EXPECT_EQ(Read(path_ / taken), "alt");
    }
    // Two names from each round and no temporary file left over.
    EXPECT_EQ(Entries(), 4u);
}
