#pragma once

#include "IProzessLaeufer.h"

namespace Ordavin::Kern::Plattform {

/// The process runner of Linux: posix_spawn with standard input from /dev/null, standard output and
/// error into one pipe, and no other descriptor of ours; a program still running at its limit is killed.
class ProzessLaeufer : public IProzessLaeufer {
public:
    ProzessErgebnis Ausfuehren(const std::filesystem::path& programm,
                               const std::vector<std::string>& argumente,
                               std::chrono::milliseconds grenze) override;
};

} // namespace Ordavin::Kern::Plattform
