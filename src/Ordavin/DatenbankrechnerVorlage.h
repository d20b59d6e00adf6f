#pragma once

#include <Ordavin.Kern/Datenbankrechner/MongoPaket.h>
#include <Ordavin.Kern/Plattform/Systemorte.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace Ordavin {

/// What the database-machine dialog needs to know of this computer before it opens.
struct DatenbankrechnerVorlage {
    /// This computer can become the database machine.
    bool Moeglich = false;
    /// An installed server of major version 8 or later.
    std::optional<Kern::Datenbankrechner::VorhandenesMongo> Vorhanden;
    /// The database service exists already.
    bool DienstDa = false;
    /// The port for a new set-up.
    std::int32_t Port = 0;
    /// Why surveying the computer failed, in German.
    std::optional<std::string> Fehler;

    bool operator==(const DatenbankrechnerVorlage&) const = default;

    /// This computer: the service's unit, an installed server under "/", the listening ports.
    static DatenbankrechnerVorlage FuerDiesenRechner();
    /// The same for the given places; `belegt` stands for the listening ports when given.
    static DatenbankrechnerVorlage Fuer(const Kern::Plattform::Systemorte& system,
                                        const std::filesystem::path& wurzel,
                                        const std::optional<std::set<std::int32_t>>& belegt);
};

} // namespace Ordavin

template <> struct Velmora::Core::RecordDescription<Ordavin::DatenbankrechnerVorlage> {
    using D = Ordavin::DatenbankrechnerVorlage;
    static constexpr std::string_view Name = "DatenbankrechnerVorlage";
    static constexpr auto Members = std::tuple{
        Member("Moeglich", &D::Moeglich), Member("Vorhanden", &D::Vorhanden),
        Member("DienstDa", &D::DienstDa), Member("Port", &D::Port),
        Member("Fehler", &D::Fehler),
    };
};
