#pragma once

#include <Ordavin.Kern/Plattform/IProzessLaeufer.h>
#include <Velmora.Selbstupdate/ProtokollEbene.h>
#include <Velmora.Selbstupdate/UpdateOptionen.h>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Ordavin::Kern::Update {

/// Binds the self-update to Ordavin: its options, the update log "update.log", the test-operation
/// switch, the check for other running Ordavin processes, and the hook that opens the install folder
/// to the practice's users.
class OrdavinSelbstupdate {
public:
    OrdavinSelbstupdate() = delete;

    /// The release channel.
    static constexpr std::string_view Kanal = "linux-x64";
    /// The local group of the practice's users, which gets modify rights on the install folder.
    static constexpr std::string_view Gruppe = "ordavin";
    /// The update log and its predecessor lie in this folder of the workstation folder.
    static constexpr std::string_view Ordnername = "Update";
    static constexpr std::string_view Protokolldatei = "update.log";
    /// A log larger than this is moved aside (".alt" appended) before the next line.
    static constexpr std::uintmax_t Protokollgrenze = 1'000'000;

    /// "ORDAVIN_TESTORDNER" made a full path when it is set and not empty.
    static std::optional<std::filesystem::path> Testordner();

    /// The program's update options, built anew at each call.
    static Velmora::Selbstupdate::UpdateOptionen Optionen();

    /// Writes one line to the update log (and to standard error). Never throws.
    static void Protokoll(Velmora::Selbstupdate::ProtokollEbene ebene, std::string_view text,
                          std::exception_ptr ausnahme = nullptr) noexcept;

    /// One line of the log: "yyyy-MM-dd HH:mm:ss [Ebene] Text", and " - " with the exception's full text.
    static std::string Protokollzeile(std::chrono::local_seconds zeit,
                                      Velmora::Selbstupdate::ProtokollEbene ebene, std::string_view text,
                                      const std::exception_ptr& ausnahme);

    /// Appends `zeile` and CR LF to "update.log" in `ordner` (created when missing), moving a log above
    /// the limit aside first. Never throws; the line is lost when the disk refuses.
    static void ProtokollAnhaengen(const std::filesystem::path& ordner, std::string_view zeile) noexcept;

    /// In test operation (a test folder is set) the self-update is switched off for this process.
    static void TestbetriebAbschalten();

    /// Whether another process of the same name as this one runs, for this or another user. A failure
    /// is a logged warning and counts as false.
    static bool AndereLaufen();
    /// The same over a /proc-like folder, for this process id and process name.
    static bool AndereLaufen(const std::filesystem::path& proc, pid_t eigene, std::string_view name);

    /// The install and update hook: gives the group "ordavin" modify rights on the install folder,
    /// inherited by everything in it. Never throws.
    static void OrdnerFreigeben();
    /// The same for a given install folder and profile folder, through `laeufer`.
    static void OrdnerFreigeben(const std::optional<std::filesystem::path>& installationsordner,
                                const std::filesystem::path& profilordner,
                                Plattform::IProzessLaeufer& laeufer);
};

} // namespace Ordavin::Kern::Update
