/*
 * Replaces a file by writing a temporary file and renaming it over the target. Both public
 * functions end in WriteIn, which works relative to one open folder descriptor, so temporary file,
 * target and kept file share a folder. Each step has its own catch, so that the AtomicFileError
 * names the step that failed and carries the system's error code.
 */
#include "AtomicFile.h"

#include "FileDescriptor.h"
#include "TemporaryFileAt.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace Velmora::Core {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& shown, std::string_view what, std::error_code code) {
    throw AtomicFileError("Die Datei „" + shown.string() + "“ konnte nicht geschrieben werden (" +
                              std::string(what) + ": " + code.message() + ").",
                          code);
}

void WriteIn(int folder, const std::string& target, const std::filesystem::path& shown,
             std::string_view content, TemporaryName name, unsigned mode, FailedRename failedRename) {
    // The fixed name for a kept file: with prefix "." and suffix ".tmp", target "a.json" gives
    // ".a.json.tmp".
    const auto kept = std::string(name.Prefix) + target + std::string(name.Suffix);
    // The optional lets construction have its own try block while the object lives on for the
    // write and the rename.
    std::optional<TemporaryFileAt> temporary;
    try {
        temporary.emplace(folder, std::string(name.Prefix) + target, name.Suffix, mode);
    } catch (const std::system_error& error) {
        Fail(shown, "öffnen", error.code());
    }
    try {
        temporary->Write(content);
    } catch (const std::system_error& error) {
        Fail(shown, "schreiben", error.code());
    }
    try {
        temporary->ReplaceName(target);
    } catch (const std::system_error& error) {
        // Renaming never follows a link at the kept name; should it fail too, the file goes.
        if (failedRename == FailedRename::KeepTemporary &&
            ::renameat(folder, temporary->Name().c_str(), folder, kept.c_str()) == 0)
            temporary->Keep();
        Fail(shown, "ersetzen", error.code());
    }
    // Reached only after a successful rename. It clears what an earlier failed rename left; the
    // result is ignored because usually no such file exists.
    if (failedRename == FailedRename::KeepTemporary)
        ::unlinkat(folder, kept.c_str(), 0);
}

} // namespace

void WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                         TemporaryName temporary, unsigned mode, FailedRename failedRename) {
    // A bare file name has an empty parent path, which open would reject, so the current folder
    // stands in.
    const auto parent = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        Fail(target, "öffnen", std::error_code(errno, std::generic_category()));
    WriteIn(folder.Get(), target.filename().string(), target, content, temporary, mode, failedRename);
}

void WriteFileAt(int folder, const std::string& target, const std::filesystem::path& shown,
                 std::string_view content, TemporaryName temporary, unsigned mode) {
    WriteIn(folder, target, shown, content, temporary, mode, FailedRename::RemoveTemporary);
}

} // namespace Velmora::Core
