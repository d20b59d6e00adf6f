#pragma once

#include <Velmora.Core/FileDescriptor.h>
#include <filesystem>

namespace Ordavin::Kern::Plattform {

/// The path itself (not followed) is a regular file of root or of this process's real user that
/// neither its group nor others may write.
bool DateiGeschuetzt(const std::filesystem::path& datei);

/// The open file is a regular file of root or of this process's real user that neither its group nor
/// others may write.
bool DateiGeschuetzt(int fd);

/// Opens the absolute, link-free path `datei` for reading without following a link anywhere: each folder
/// from "/" on is opened below the one before with O_NOFOLLOW, and so is the file. Throws
/// std::system_error (ELOOP where a link stands, EINVAL for a relative path or one with "." or "..").
/// Root checks and uses what it opened here, never the path again.
Velmora::Core::FileDescriptor OhneVerknuepfungOeffnen(const std::filesystem::path& datei);

/// The program file, links resolved, is `DateiGeschuetzt`, and so is every folder above it: owned by
/// root or this user, and writable by nobody else unless it is a sticky folder, where nobody can
/// replace another's file. Only such a program may be started with administrator rights.
bool ProgrammGeschuetzt(const std::filesystem::path& programm);

} // namespace Ordavin::Kern::Plattform
