#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Setup {

/// How the setup program is started: the file, run directly without a shell, and its arguments.
struct Startinformation {
    std::filesystem::path Datei;
    std::vector<std::string> Argumente;
    bool operator==(const Startinformation&) const = default;
};

/// Ordavin-Setup: writes the embedded setup program to a temporary file, starts it with the fixed
/// install folder and the user's other arguments, waits for it and ends with its exit code.
class Program {
public:
    Program() = delete;

    /// The entry of the executable; its exit code.
    static int Main(int argc, char** argv);

    /// The start of the setup program at `datei` with the user's arguments: "--installto", the install
    /// folder, then every argument of the user except those that would change that folder.
    static Startinformation Aufruf(const std::filesystem::path& datei,
                                   const std::vector<std::string>& argumente);

    /// Shows the text: always on standard error, and on a desktop also in a message window.
    static void Melden(std::string_view text);
};

/// Reads one environment variable; none when it is not set.
using Umgebungsvariable = std::function<std::optional<std::string>(std::string_view)>;

/// The command line of the message window for `text` (its program first), or none where no desktop is
/// reachable or no message program is installed. `vorhanden` tells whether a program file exists.
std::optional<std::vector<std::string>>
Meldefenster(std::string_view text, const Umgebungsvariable& umgebung,
             const std::function<bool(const std::string&)>& vorhanden);

} // namespace Ordavin::Setup
