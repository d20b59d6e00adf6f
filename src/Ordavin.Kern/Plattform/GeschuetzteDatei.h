#pragma once

#include <filesystem>

namespace Ordavin::Kern::Plattform {

/// The path itself (not followed) is a regular file of root or of this process's real user that
/// neither its group nor others may write.
bool DateiGeschuetzt(const std::filesystem::path& datei);

/// The program file, links resolved, is `DateiGeschuetzt`, and so is every folder above it: owned by
/// root or this user, and writable by nobody else unless it is a sticky folder, where nobody can
/// replace another's file. Only such a program may be started with administrator rights.
bool ProgrammGeschuetzt(const std::filesystem::path& programm);

} // namespace Ordavin::Kern::Plattform
