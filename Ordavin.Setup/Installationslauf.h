#pragma once

#include "Program.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Setup {

/// One run of Ordavin-Setup with everything it reaches outside: the embedded resource, the user's
/// arguments, the temporary folder, the start of the setup program and the messages.
struct Installationslauf {
    /// The embedded setup program; empty when the build carries none.
    std::span<const std::byte> Ressource;
    std::vector<std::string> Argumente;
    std::filesystem::path Temporaerordner;
    /// Starts the setup program, whose file is open read-only at the descriptor, and waits for its end;
    /// its exit code. Throws Velmora::Selbstupdate::Paket::ProcessStartError when it cannot be started.
    std::function<int(const Startinformation&, int programm)> Starten;
    std::function<void(std::string_view)> Melden;
    /// The temporary file's name in its folder.
    std::function<std::string()> Dateiname;
};

/// Carries out the run; the setup program's exit code, 1 when the temporary file or the start failed,
/// 2 when the resource is missing.
int Ausfuehren(const Installationslauf& lauf);

/// "Ordavin-Setup-" and 32 lower-case hex digits of 16 random bytes.
std::string ZufaelligerDateiname();

/// The user's temporary folder: $TMPDIR, else /tmp.
std::filesystem::path Temporaerordner();

/// Starts the setup program from the file open at `programm`, never through its path, which in a
/// temporary folder another account may be able to change (no shell, none of our other descriptors,
/// standard input from /dev/null), and waits for its end without a limit. `start.Datei` is its argv[0].
int Starten(const Startinformation& start, int programm);

} // namespace Ordavin::Setup
