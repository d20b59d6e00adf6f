#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// A file operation of the shelf store or the updater that failed, told in German: what was to be done,
/// the file, and the system's cause in German words. `Own` marks a refusal of the store itself (a link or
/// something other than a file where a shelf file belongs), which no free space or access right mends.
class ShelfStoreError : public std::filesystem::filesystem_error {
public:
    ShelfStoreError(const std::string& what, const std::filesystem::path& path, std::error_code code);

    const char* what() const noexcept override { return text_.c_str(); }
    bool Own() const { return own_; }

    /// Throws the error for `what` on `path` with the errno value `error`.
    [[noreturn]] static void Throw(const std::string& what, const std::filesystem::path& path, int error);

private:
    std::string text_;
    bool own_ = false;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
