#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Ordavin::Kern::Plattform {

/// Starts a program with administrator rights and waits for it. Tests put a starter of their own test
/// program in its place, so that nothing they run is the real program as root.
class IErhoehung {
public:
    virtual ~IErhoehung() = default;

    /// Runs `programm` with the arguments as root, its standard output passed through, and gives its
    /// exit code; none when no process started. A stop ends the waiting with
    /// Velmora::Core::OperationCanceled while the process runs on; it is still reaped when it ends.
    virtual std::optional<int> Ausfuehren(const std::filesystem::path& programm,
                                          const std::vector<std::string>& argumente,
                                          std::stop_token stop) = 0;
};

/// Through "/usr/bin/pkexec", which shows the system's authentication dialog. Its exit codes 126 (the
/// dialog was dismissed) and 127 (not authorised) are a declined prompt.
class Pkexec : public IErhoehung {
public:
    static constexpr const char* Programm = "/usr/bin/pkexec";

    std::optional<int> Ausfuehren(const std::filesystem::path& programm,
                                  const std::vector<std::string>& argumente, std::stop_token stop) override;
};

/// Starts `argv[0]` directly with the argument list (no shell), standard input from /dev/null, and waits
/// as `IErhoehung::Ausfuehren` describes.
std::optional<int> StartenUndWarten(const std::vector<std::string>& argv, std::stop_token stop);

} // namespace Ordavin::Kern::Plattform
