/*
 * Finds the user's data folder from an environment lookup passed in by the caller, with the
 * password database as the last source for the home folder.
 */
#include "UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Velmora::Core {
namespace {

std::optional<std::filesystem::path> HomeFolder(const Environment& environment) {
    if (const auto home = environment("HOME"); home && !home->empty())
        return std::filesystem::path(*home);
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0 but leaves found null, so both are checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

} // namespace

std::optional<std::string> ProcessEnvironment(std::string_view name) {
    // A string_view need not end in a null character, which getenv requires, hence the copy.
    if (const char* value = std::getenv(std::string(name).c_str()))
        return std::string(value);
    return std::nullopt;
}

std::optional<std::filesystem::path> UserDataFolder(const Environment& environment) {
    // A relative value is invalid by the XDG rules and is ignored.
    if (const auto data = environment("XDG_DATA_HOME"); data && std::filesystem::path(*data).is_absolute())
        return std::filesystem::path(*data);
    if (const auto home = HomeFolder(environment))
        return *home / ".local" / "share";
    return std::nullopt;
}

} // namespace Velmora::Core
