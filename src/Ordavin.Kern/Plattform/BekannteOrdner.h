#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Plattform {

enum class BekannterOrdner {
    /// Data of the current user on this machine: $XDG_DATA_HOME, else ~/.local/share.
    LokaleAnwendungsdaten,
    /// Data of all users of this machine: /var/lib.
    GemeinsameAnwendungsdaten,
    /// Installed programs: /opt.
    Programme,
};

/// The known folders of the desktop, mapped to their XDG and FHS places. When the environment
/// variable "ORDAVIN_TESTORDNER" holds a value, every known folder moves into that folder (made a full
/// path), as a subfolder named after the enumerator, so that a test run never touches the user's or
/// the machine's real data. The environment is read anew at every call.
class BekannteOrdner {
public:
    BekannteOrdner() = delete;

    /// Reads one environment variable; none when it is not set.
    using Umgebung = std::function<std::optional<std::string>(std::string_view)>;

    static std::filesystem::path Pfad(BekannterOrdner ordner);
    static std::filesystem::path Pfad(BekannterOrdner ordner, const Umgebung& umgebung);

    /// The environment of this process.
    static std::optional<std::string> Prozessumgebung(std::string_view name);
};

} // namespace Ordavin::Kern::Plattform
