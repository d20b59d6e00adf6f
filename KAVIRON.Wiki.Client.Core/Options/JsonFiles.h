#pragma once

#include "ClientJsonContext.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Options {

/// Reading a client file, and replacing one so that a reader sees the old file or the whole new one.
/// No state: callers serialise the writes of one file themselves.
class JsonFiles {
public:
    JsonFiles() = delete;

    /// None when no file lies at the path or it holds null. Throws ClientJsonError for content that is
    /// not JSON of the type, std::system_error for a file that cannot be read.
    template <typename T>
    static std::optional<T> Read(const std::filesystem::path& path, std::stop_token stop) {
        const auto text = ReadText(path, stop);
        if (!text)
            return std::nullopt;
        return ClientJsonContext::Read<T>(*text);
    }

    /// Writes through a temporary file in the same folder (created when missing), then renames it over
    /// the target. On failure the target is unchanged and no temporary file stays behind.
    template <typename T>
    static void Write(const std::filesystem::path& path, const T& value, std::stop_token stop) {
        WriteText(path, ClientJsonContext::Write(value), stop);
    }

    /// The same for the file `name` inside the open folder `folder`, never through a link; `shown` is
    /// its path for messages. A link at that place is refused with ELOOP.
    template <typename T>
    static std::optional<T> ReadAt(int folder, const std::string& name, const std::filesystem::path& shown,
                                   std::stop_token stop) {
        const auto text = ReadTextAt(folder, name, shown, stop);
        if (!text)
            return std::nullopt;
        return ClientJsonContext::Read<T>(*text);
    }
    template <typename T>
    static void WriteAt(int folder, const std::string& name, const std::filesystem::path& shown,
                        const T& value, std::stop_token stop) {
        WriteTextAt(folder, name, shown, ClientJsonContext::Write(value), stop);
    }

    /// The temporary name beside `path`: "." + file name + "." + eight random hexadecimal digits +
    /// ".tmp".
    static std::filesystem::path TemporaryPath(const std::filesystem::path& path);

private:
    static std::optional<std::string> ReadText(const std::filesystem::path& path,
                                               const std::stop_token& stop);
    static std::optional<std::string> ReadTextAt(int folder, const std::string& name,
                                                 const std::filesystem::path& shown,
                                                 const std::stop_token& stop);
    static void WriteTextAt(int folder, const std::string& name, const std::filesystem::path& shown,
                            std::string_view text, const std::stop_token& stop);
    static void WriteText(const std::filesystem::path& path, std::string_view text,
                          const std::stop_token& stop);
};

} // namespace KAVIRON::Wiki::Client::Core::Options
