#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ordavin::Setup::Test {

/// A fresh folder under the temporary folder, removed with everything in it.
class Testordner {
public:
    Testordner();
    Testordner(const Testordner&) = delete;
    Testordner& operator=(const Testordner&) = delete;
    ~Testordner();
    const std::filesystem::path& Pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};

/// Sets (or, with none, removes) an environment variable for the object's lifetime.
class Umgebung {
public:
    Umgebung(std::string name, const std::optional<std::string>& wert);
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;
    ~Umgebung();

private:
    std::string name_;
    std::optional<std::string> alt_;
};

std::string DateiLesen(const std::filesystem::path& datei);
void DateiSchreiben(const std::filesystem::path& datei, std::string_view inhalt);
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
