#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace Ordavin::Test {

/// What someone else may have put at a name that a writer could be expected to use, in a folder both
/// can write: a link to a file of the writer's own outside the folder, a link into nothing (following
/// it would make a file out there), or a file left behind by a crash. A writer must neither write through
/// any of them nor take one up.
class Gelegtes {
public:
    enum class Art { LinkAufDatei, LinkInsLeere, Liegengeblieben };
    static constexpr Art Arten[] = {Art::LinkAufDatei, Art::LinkInsLeere, Art::Liegengeblieben};

    /// Puts `art` at `ort`; what a link leads to lies in `draussen`, a folder the writer never writes.
    Gelegtes(Art art, std::filesystem::path ort, const std::filesystem::path& draussen)
        : art_(art), ort_(std::move(ort)),
          ziel_(draussen /
                ("ziel-von-" + ort_.parent_path().filename().string() + "-" + ort_.filename().string())) {
        switch (art_) {
        case Art::LinkAufDatei:
            Datei(ziel_, Inhalt, 0600);
            std::filesystem::create_symlink(ziel_, ort_);
            break;
        case Art::LinkInsLeere:
            std::filesystem::create_symlink(ziel_, ort_);
            break;
        case Art::Liegengeblieben:
            Datei(ort_, Inhalt, 0644);
            break;
        }
    }

    static std::string Name(Art art) {
        switch (art) {
        case Art::LinkAufDatei:
            return "Link auf eine eigene Datei außerhalb";
        case Art::LinkInsLeere:
            return "Link ins Leere";
        case Art::Liegengeblieben:
            return "liegengebliebene Datei";
        }
        return {};
    }

    /// Nothing outside the folder changed: a link's file has its bytes and rights, and where a link led
    /// into nothing, nothing was made.
    ::testing::AssertionResult DraussenUnberuehrt() const {
        if (art_ == Art::LinkInsLeere && std::filesystem::exists(std::filesystem::symlink_status(ziel_)))
            return ::testing::AssertionFailure() << "made through the link: " << ziel_;
        if (art_ == Art::LinkAufDatei)
            return Wie(ziel_, 0600);
        return ::testing::AssertionSuccess();
    }

    /// What was put at the name lies there as it was.
    ::testing::AssertionResult Liegt() const {
        if (art_ == Art::Liegengeblieben)
            return Wie(ort_, 0644);
        std::error_code fehler;
        if (!std::filesystem::is_symlink(ort_, fehler) ||
            std::filesystem::read_symlink(ort_, fehler) != ziel_)
            return ::testing::AssertionFailure() << "the link at " << ort_ << " was changed";
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr const char* Inhalt = "gehört jemand anderem";

    static void Datei(const std::filesystem::path& pfad, const std::string& inhalt, unsigned rechte) {
        std::ofstream(pfad, std::ios::binary) << inhalt;
        std::filesystem::permissions(pfad, static_cast<std::filesystem::perms>(rechte));
    }

    static ::testing::AssertionResult Wie(const std::filesystem::path& pfad, unsigned rechte) {
        struct stat info {};
        if (::lstat(pfad.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return ::testing::AssertionFailure() << pfad << " is no longer a file";
        if ((info.st_mode & 07777) != rechte)
            return ::testing::AssertionFailure()
                   << pfad << " has mode " << std::oct << (info.st_mode & 07777);
        std::ifstream ein(pfad, std::ios::binary);
        const std::string inhalt{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
        if (inhalt != Inhalt)
            return ::testing::AssertionFailure() << pfad << " now holds \"" << inhalt << "\"";
        return ::testing::AssertionSuccess();
    }

    Art art_;
    std::filesystem::path ort_;
    std::filesystem::path ziel_;
};

} // namespace Ordavin::Test
