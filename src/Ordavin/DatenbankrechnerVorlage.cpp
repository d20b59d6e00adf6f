/*
 * Gathers what the dialog must know about the computer and turns a DatenbankrechnerFehler from any
 * step into a text for the user, while other exceptions reach the caller.
 */
#include "DatenbankrechnerVorlage.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerLage.h>
#include <Ordavin.Kern/Datenbankrechner/MongoProgramm.h>

namespace Ordavin {

namespace Db = Kern::Datenbankrechner;

DatenbankrechnerVorlage DatenbankrechnerVorlage::FuerDiesenRechner() {
    return Fuer(Kern::Plattform::Systemorte::Standard(), "/", std::nullopt);
}

DatenbankrechnerVorlage DatenbankrechnerVorlage::Fuer(const Kern::Plattform::Systemorte& system,
                                                      const std::filesystem::path& wurzel,
                                                      const std::optional<std::set<std::int32_t>>& belegt) {
    // With an existing service Port is 27018 whatever port that service really uses; only a new
    // set-up asks FreierPort, with 27018 as its starting value.
    constexpr std::int32_t Standardport = 27018;
    DatenbankrechnerVorlage vorlage;
    vorlage.Moeglich = true;
    try {
        vorlage.DienstDa = Db::DatenbankrechnerLage::DienstVorhanden(system);
        vorlage.Vorhanden = Db::MongoProgramm::VorhandeneInstallation(wurzel);
        // The existing service keeps its port, which the set-up takes from its access file.
        vorlage.Port =
            vorlage.DienstDa ? Standardport : Db::DatenbankrechnerLage::FreierPort(Standardport, belegt);
    } catch (const Db::DatenbankrechnerFehler& fehler) {
        // Steps before the failure may have filled fields already. Starting afresh drops them, so
        // an error never stands beside half a survey; Port is 0 then.
        vorlage = DatenbankrechnerVorlage{};
        vorlage.Moeglich = true;
        vorlage.Fehler = fehler.what();
    }
    return vorlage;
}

} // namespace Ordavin
