#include "Protokollende.h"

#include <Velmora.Core/FileDescriptor.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ordavin::Kern::Datenbankrechner::Protokollende {

std::optional<std::string> Lesen(const std::filesystem::path& datei, std::size_t grenze) {
    // Root reads the server's log in a folder that the server's account owns: a link put there in the
    // log's place, symbolic or hard, would hand root's files to that account in the set-up's message.
    const Velmora::Core::FileDescriptor fd(
        ::open(datei.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat angaben {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &angaben) != 0 || !S_ISREG(angaben.st_mode) ||
        angaben.st_nlink != 1)
        return std::nullopt;
    const auto groesse = static_cast<std::size_t>(angaben.st_size);
    // One byte more than the limit shows whether the cut falls right after a line end.
    const std::size_t anfang = groesse > grenze ? groesse - grenze - 1 : 0;
    std::string text(groesse - anfang, '\0');
    std::size_t gelesen = 0;
    while (gelesen < text.size()) {
        const auto n = ::pread(fd.Get(), text.data() + gelesen, text.size() - gelesen,
                               static_cast<off_t>(anfang + gelesen));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        gelesen += static_cast<std::size_t>(n);
    }
    text.resize(gelesen);
    if (anfang > 0) {
        // What stands before the first line end is the tail of a line cut off (or that line end alone).
        const auto ende = text.find('\n');
        text.erase(0, ende == std::string::npos ? text.size() : ende + 1);
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

} // namespace Ordavin::Kern::Datenbankrechner::Protokollende
