#pragma once

#include "IDatenbankrechnerStarter.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerEinrichtung.h>
#include <Ordavin.Kern/Plattform/Erhoehung.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace Ordavin {

/// Runs the database machine's jobs with administrator rights: the job goes into a private folder of
/// its own, a second instance of the program runs it as root after the system's authentication dialog,
/// and its result comes back beside the job. Holds no state of its own beyond how it elevates.
class DatenbankrechnerStarter : public IDatenbankrechnerStarter {
public:
    /// "/opt/Ordavin-Root/ordavin": the root-owned copy that the installer places outside the shared
    /// installation.
    static std::filesystem::path Rootkopie();

    /// This computer: pkexec, and the program that may run as root.
    DatenbankrechnerStarter();
    /// `programm` is what the elevation starts; none when no program may run as root.
    DatenbankrechnerStarter(std::shared_ptr<Kern::Plattform::IErhoehung> erhoehung,
                            std::optional<std::filesystem::path> programm);

    Kern::Datenbankrechner::DatenbankrechnerErgebnis
    Ausfuehren(const Kern::Datenbankrechner::DatenbankrechnerAuftrag& auftrag, std::stop_token stop) override;

    /// A failed result with the message and nothing else.
    static Kern::Datenbankrechner::DatenbankrechnerErgebnis Fehler(const std::string& meldung);

    /// The elevated entry: 2 without a job file, else runs the job and writes its result beside it;
    /// 0 when the result is `Ok`, else 1.
    static int AlsAdministratorAusfuehren(const std::optional<std::string>& auftragsdatei);
    /// The same with the job's run given: by default the set-up on this computer.
    using Lauf = std::function<Kern::Datenbankrechner::DatenbankrechnerErgebnis(
        const Kern::Datenbankrechner::DatenbankrechnerAuftrag&)>;
    static int AlsAdministratorAusfuehren(const std::optional<std::string>& auftragsdatei, const Lauf& lauf);

    /// The removal entry: as root the removal with its report on standard output, else the same
    /// through the elevation.
    static int EntfernenAusfuehren(bool mitDaten);
    static int EntfernenAusfuehren(bool mitDaten, bool administrator,
                                   Kern::Datenbankrechner::Einrichtungsteile teile,
                                   Kern::Plattform::IErhoehung& erhoehung,
                                   const std::optional<std::filesystem::path>& programm, std::ostream& aus);
    /// The removal's report: the error first, the step lines, and the root folder when the data stayed.
    static std::string Entfernungstext(const Kern::Datenbankrechner::DatenbankrechnerErgebnis& ergebnis,
                                       bool mitDaten, const std::string& ordner);

    /// The program that may run as root: the running program when only root or this user can change
    /// it, else the installer's root-owned copy when that one passes the same check; none otherwise.
    static std::optional<std::filesystem::path> VertrautesProgramm(const std::filesystem::path& eigenes,
                                                                   const std::filesystem::path& rootkopie);

    static constexpr const char* Abgelehnt =
        "Ohne die Freigabe als Administrator geht es nicht. Bitte noch einmal starten und bei der Abfrage "
        "des Systems das Kennwort eines Administrators eingeben - dafür braucht es ein Konto mit "
        "Administratorrechten.";
    static constexpr const char* NichtGestartet =
        "Der Teil mit Administratorrechten ließ sich nicht starten. Bitte noch einmal versuchen.";
    static constexpr const char* OhneErgebnis =
        "Die Einrichtung endete ohne Ergebnis. Bitte noch einmal versuchen; bleibt es dabei, den Support "
        "anrufen.";
    static constexpr const char* Ungeschuetzt =
        "Ordavin ist so installiert, dass andere Benutzer das Programm ändern können; so wird nichts mit "
        "Administratorrechten gestartet. Bitte Ordavin-Setup als root noch einmal ausführen.";

private:
    std::shared_ptr<Kern::Plattform::IErhoehung> erhoehung_;
    std::optional<std::filesystem::path> programm_;
};

} // namespace Ordavin
