#pragma once

#include "ISystembefehle.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace Ordavin::Kern::Datenbankrechner {

/// The runner of the system's commands: a bare name stands for the program of that name in /usr/sbin
/// or /usr/bin, never one of the search path; no shell; a fixed, small environment; a command still
/// running at the limit is killed with everything it started.
class Systembefehle : public ISystembefehle {
public:
    static constexpr std::chrono::milliseconds StandardGrenze = std::chrono::minutes(2);

    explicit Systembefehle(std::chrono::milliseconds grenze = StandardGrenze) : grenze_(grenze) {}

    Befehlsergebnis Ausfuehren(std::string_view programm, const std::vector<std::string>& argumente) override;

    /// The program file a name stands for: a path with "/" as given, a bare name in /usr/sbin or
    /// /usr/bin, whichever has it first; none when neither has.
    static std::optional<std::filesystem::path> Programmdatei(std::string_view programm);

private:
    std::chrono::milliseconds grenze_;
};

} // namespace Ordavin::Kern::Datenbankrechner
