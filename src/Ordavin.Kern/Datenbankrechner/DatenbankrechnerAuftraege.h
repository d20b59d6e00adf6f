#pragma once

#include "DatenbankrechnerAuftrag.h"
#include "DatenbankrechnerErgebnis.h"

#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <filesystem>
#include <optional>
#include <string>

namespace Ordavin::Kern::Datenbankrechner {

/// The job and result files of an elevated run.
class DatenbankrechnerAuftraege {
public:
    DatenbankrechnerAuftraege() = delete;

    /// Writes the job (the starter's side); an older file is overwritten.
    static void Schreiben(const DatenbankrechnerAuftrag& auftrag, const std::filesystem::path& datei);

    /// Reads the job and deletes its file (the elevated side). The job's folder must be the invoking
    /// user's private folder and the job a plain file in it. Throws DatenbankrechnerFehler.
    static DatenbankrechnerAuftrag
    Lesen(const std::filesystem::path& datei,
          const Plattform::BekannteOrdner::Umgebung& umgebung = Plattform::BekannteOrdner::Prozessumgebung);

    /// "ergebnis.json" in the folder of the job file's full path. Throws std::invalid_argument for a
    /// path without a folder.
    static std::filesystem::path Ergebnisdatei(const std::filesystem::path& auftragsdatei);

    /// Writes the result beside the job (the elevated side), its password protected under the job's
    /// key; without a key the password is left out. Throws DatenbankrechnerFehler when the folder is
    /// not the invoking user's, and std::system_error when the file cannot be made.
    static void ErgebnisSchreiben(
        const DatenbankrechnerErgebnis& ergebnis, const std::filesystem::path& datei,
        const std::optional<std::string>& ergebnisschluessel,
        const Plattform::BekannteOrdner::Umgebung& umgebung = Plattform::BekannteOrdner::Prozessumgebung);
};

} // namespace Ordavin::Kern::Datenbankrechner
