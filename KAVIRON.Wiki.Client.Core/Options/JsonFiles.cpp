/*
 * Reads whole client files into memory and replaces them through the library's atomic write
 * helpers. Each operation works either on a path or on a name inside an open folder, and checks
 * for a stop request once, before it touches the disk.
 */
#include "JsonFiles.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/RandomHex.h>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace KAVIRON::Wiki::Client::Core::Options {

namespace fs = std::filesystem;

fs::path JsonFiles::TemporaryPath(const fs::path& path) {
    // For "/d/a.json" this gives something like "/d/.a.json.0f3a9c21.tmp". Staying in the same
    // folder keeps a later rename within one file system.
    return path.parent_path() / ("." + path.filename().string() + "." + Velmora::Core::RandomHex(4) + ".tmp");
}

std::optional<std::string> JsonFiles::ReadText(const fs::path& path, const std::stop_token& stop) {
    return ReadTextAt(AT_FDCWD, path.string(), path, stop);
}

std::optional<std::string> JsonFiles::ReadTextAt(int folder, const std::string& name, const fs::path& shown,
                                                 const std::stop_token& stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    // A plain path may lead through a link, but a name inside an open folder may not. O_NOFOLLOW
    // checks just the last path component.
    const int nofollow = folder == AT_FDCWD ? 0 : O_NOFOLLOW;
    const Velmora::Core::FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | nofollow));
    if (fd.Get() < 0) {
        // A missing parent folder also gives ENOENT and so counts as no file.
        if (errno == ENOENT)
            return std::nullopt;
        throw std::system_error(errno, std::generic_category(), shown.string());
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto n = ::read(fd.Get(), buffer, sizeof buffer);
        // A signal arrived before any byte was read, so repeating the call loses nothing.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), shown.string());
        if (n == 0)
            break;
        // A read may return fewer bytes than asked, so exactly n are appended.
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void JsonFiles::WriteTextAt(int folder, const std::string& name, const fs::path& shown, std::string_view text,
                            const std::stop_token& stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    Velmora::Core::WriteFileAt(folder, name, shown, text, Velmora::Core::TemporaryName::Hidden());
}

void JsonFiles::WriteText(const fs::path& path, std::string_view text, const std::stop_token& stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    // A bare file name has an empty parent path, which create_directories cannot create; the
    // absolute path always has one.
    const auto full = fs::absolute(path);
    fs::create_directories(full.parent_path());
    Velmora::Core::WriteFileAtomically(full, text, Velmora::Core::TemporaryName::Hidden());
}

} // namespace KAVIRON::Wiki::Client::Core::Options
