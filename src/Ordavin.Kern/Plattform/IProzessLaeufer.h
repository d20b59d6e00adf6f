#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ordavin::Kern::Plattform {

/// What a finished program left behind.
struct ProzessErgebnis {
    int Exitcode = 0;
    /// Its standard output and error, cut after 64 KiB.
    std::string Ausgabe;

    bool operator==(const ProzessErgebnis&) const = default;
};

/// The program could not be started at all (missing, not executable). German message.
class ProzessNichtGestartet : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The program did not end within its time limit and was killed. German message.
class ProzessZeitueberschreitung : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Runs system tools (setfacl, systemctl, …) for the program: no shell, no window, a time limit.
/// Tests put a recorder in its place, so that nothing they run changes the machine.
class IProzessLaeufer {
public:
    /// The limit for a tool that is given none of its own.
    static constexpr std::chrono::minutes StandardGrenze{2};

    virtual ~IProzessLaeufer() = default;

    /// Runs `programm` (a full path) with `argumente` as separate arguments and waits at most `grenze`.
    /// Throws ProzessNichtGestartet or ProzessZeitueberschreitung.
    virtual ProzessErgebnis Ausfuehren(const std::filesystem::path& programm,
                                       const std::vector<std::string>& argumente,
                                       std::chrono::milliseconds grenze) = 0;
};

} // namespace Ordavin::Kern::Plattform
