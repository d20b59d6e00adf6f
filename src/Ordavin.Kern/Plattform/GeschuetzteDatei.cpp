#include "GeschuetzteDatei.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Plattform {
namespace {

bool EigenerBesitzer(const struct stat& info) {
    return info.st_uid == 0 || info.st_uid == ::getuid();
}

} // namespace

bool DateiGeschuetzt(const std::filesystem::path& datei) {
    struct stat info {};
    if (::lstat(datei.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !EigenerBesitzer(info))
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ProgrammGeschuetzt(const std::filesystem::path& programm) {
    std::error_code kein;
    const auto echt = std::filesystem::canonical(programm, kein);
    if (kein || !DateiGeschuetzt(echt))
        return false;
    for (auto ordner = echt.parent_path();; ordner = ordner.parent_path()) {
        struct stat info {};
        if (::stat(ordner.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !EigenerBesitzer(info))
            return false;
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
            return false;
        if (ordner == ordner.parent_path())
            return true;
    }
}

} // namespace Ordavin::Kern::Plattform
