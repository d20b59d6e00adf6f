#pragma once

#include <string>

namespace Ordavin {

/// The program's version and the path the practice system is to start.
class Programminfo {
public:
    Programminfo() = delete;

    /// "Major.Minor.Build.Revision" of this program, or "unbekannt" when it carries no version.
    static const std::string& Version();
    /// The same worked out from a version text of one to four numbers.
    static std::string VersionAus(const std::string& text);

    /// The running program; for an installed program the launcher in the install root, which stays in
    /// place across updates.
    static std::string Programmpfad();
};

} // namespace Ordavin
