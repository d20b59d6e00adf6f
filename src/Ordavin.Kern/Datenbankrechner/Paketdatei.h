#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

// Reading the server package: one loop for its digest, and for the copy taken while it is checked.
namespace Ordavin::Kern::Datenbankrechner::Paketdatei {

[[noreturn]] void Dateifehler(const char* was, const std::filesystem::path& datei, int fehler);

/// Reads the open file from where it stands to its end in blocks of 64 KiB, hands each block to
/// `weiter` (when given) and gives the SHA-256 of all in lower-case hexadecimal. Throws
/// std::filesystem::filesystem_error naming `name`, and Velmora::Core::OperationCanceled.
std::string Durchlesen(int fd, const std::filesystem::path& name,
                       const std::function<void(std::span<const char>)>& weiter, std::stop_token stop);

} // namespace Ordavin::Kern::Datenbankrechner::Paketdatei
