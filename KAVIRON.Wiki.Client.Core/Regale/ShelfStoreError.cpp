#include "ShelfStoreError.h"

#include <Velmora.Core/SystemErrorText.h>
#include <Velmora.Core/Text.h>
#include <cerrno>
#include <sys/stat.h>

namespace KAVIRON::Wiki::Client::Core::Regale {

ShelfStoreError::ShelfStoreError(const std::string& what, const std::filesystem::path& path,
                                 std::error_code code)
    : std::filesystem::filesystem_error(what, path, code) {
    const auto shown = "„" + Velmora::Core::Text::ToValidUtf8(path.string()) + "“";
    // The store opens every file without following a link and takes only plain files.
    own_ = code == std::errc::too_many_symbolic_link_levels || code == std::errc::invalid_argument;
    if (code == std::errc::too_many_symbolic_link_levels)
        text_ = what + ": " + shown +
                " ist eine Verknüpfung; die Bibliothek folgt im Ordner ihrer Regale "
                "keiner Verknüpfung.";
    else if (code == std::errc::invalid_argument)
        text_ = what + ": " + shown + " ist keine gewöhnliche Datei.";
    else
        text_ = what + ": " + shown + " (" + Velmora::Core::SystemErrorText(code) + ")";
}

void ShelfStoreError::Throw(const std::string& what, const std::filesystem::path& path, int error) {
    // A folder opened without following links answers a link with "not a folder": it is the link.
    struct ::stat found {};
    if (error == ENOTDIR && ::lstat(path.c_str(), &found) == 0 && S_ISLNK(found.st_mode))
        error = ELOOP;
    throw ShelfStoreError(what, path, std::error_code(error, std::generic_category()));
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
