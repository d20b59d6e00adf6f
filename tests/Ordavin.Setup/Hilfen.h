#pragma once

#include "Testhilfen.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ordavin::Setup::Test {

// The folder, environment and file helpers of the self-update's tests.
using Velmora::Selbstupdate::Test::DateiLesen;
using Velmora::Selbstupdate::Test::DateiSchreiben;
using Velmora::Selbstupdate::Test::Testordner;
using Velmora::Selbstupdate::Test::Umgebung;

/// The lines of a file, without their line ends.
std::vector<std::string> Zeilen(const std::filesystem::path& datei);
/// The names in a folder, sorted.
std::vector<std::string> Inhalt(const std::filesystem::path& ordner);

struct Ergebnis {
    int Code = -1;
    /// Standard output and error together.
    std::string Ausgabe;
};

/// Runs `programm` with `argumente` and the extra environment `umgebung`, without a desktop (so that no
/// message window opens), and waits for it. `alsNobody` starts it with the rights of the user "nobody".
Ergebnis Ausfuehren(const std::filesystem::path& programm, const std::vector<std::string>& argumente,
                    const std::vector<std::pair<std::string, std::string>>& umgebung, bool alsNobody = false);

} // namespace Ordavin::Setup::Test
