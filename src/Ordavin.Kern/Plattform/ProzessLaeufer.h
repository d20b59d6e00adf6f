#pragma once

#include "IProzessLaeufer.h"

#include <string>
#include <vector>

namespace Ordavin::Kern::Plattform {

/// What a program left behind with its two outputs apart.
struct ProzessAusgaben {
    int Exitcode = 0;
    std::string Ausgabe;
    std::string Fehlerausgabe;
    /// The program was still running at its limit; it and everything it started were killed.
    bool Abgebrochen = false;

    bool operator==(const ProzessAusgaben&) const = default;
};

/// The process runner of Linux: posix_spawn with standard input from /dev/null and no other descriptor
/// of ours; a program still running at its limit is killed.
class ProzessLaeufer : public IProzessLaeufer {
public:
    /// Standard output and error into one pipe, cut after 64 KiB; the environment of this process.
    ProzessErgebnis Ausfuehren(const std::filesystem::path& programm,
                               const std::vector<std::string>& argumente,
                               std::chrono::milliseconds grenze) override;

    /// Runs the program in a process group of its own with exactly `umgebung` ("NAME=wert") as its
    /// environment and reads standard output and error apart and in full. At the limit the whole group
    /// is killed and what was read so far comes back with `Abgebrochen` set. Throws ProzessNichtGestartet.
    ProzessAusgaben AusfuehrenGetrennt(const std::filesystem::path& programm,
                                       const std::vector<std::string>& argumente,
                                       std::chrono::milliseconds grenze,
                                       const std::vector<std::string>& umgebung);
};

} // namespace Ordavin::Kern::Plattform
