#pragma once

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Ordavin::Kern::Datenbankrechner {

enum class DatenbankrechnerAktion : std::int32_t {
    /// Set up this computer as the database machine, or refresh an existing set-up.
    Einrichten = 0,
    /// Remove the database machine from this computer.
    Entfernen = 1,
};

enum class MongoQuelle : std::int32_t {
    /// The downloaded and checked server package; `Quellpfad` is its ZIP file.
    Paket = 0,
    /// A server already installed on this computer; `Quellpfad` is its executable.
    Vorhanden = 1,
    /// The server program already in the machine's program folder stays.
    Behalten = 2,
};

/// The job of one elevated run, handed over in "auftrag.json".
struct DatenbankrechnerAuftrag {
    DatenbankrechnerAktion Aktion = DatenbankrechnerAktion::Einrichten;
    std::int32_t Port = 27018;
    MongoQuelle Quelle = MongoQuelle::Paket;
    std::optional<std::string> Quellpfad;
    bool MitDaten = false;
    /// The key (32 bytes, Base64) under which the elevated run protects the password of its result,
    /// so that only the starter, who made the key, can open it.
    std::optional<std::string> Ergebnisschluessel;

    bool operator==(const DatenbankrechnerAuftrag&) const = default;

    /// A fresh random key for `Ergebnisschluessel`.
    static std::string NeuerErgebnisschluessel();
};

} // namespace Ordavin::Kern::Datenbankrechner

template <> struct Velmora::Core::EnumNames<Ordavin::Kern::Datenbankrechner::DatenbankrechnerAktion> {
    using E = Ordavin::Kern::Datenbankrechner::DatenbankrechnerAktion;
    static constexpr std::array<std::pair<E, std::string_view>, 2> Values{{
        {E::Einrichten, "Einrichten"},
        {E::Entfernen, "Entfernen"},
    }};
};

template <> struct Velmora::Core::EnumNames<Ordavin::Kern::Datenbankrechner::MongoQuelle> {
    using E = Ordavin::Kern::Datenbankrechner::MongoQuelle;
    static constexpr std::array<std::pair<E, std::string_view>, 3> Values{{
        {E::Paket, "Paket"},
        {E::Vorhanden, "Vorhanden"},
        {E::Behalten, "Behalten"},
    }};
};

template <>
struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbankrechner::DatenbankrechnerAuftrag> {
    using D = Ordavin::Kern::Datenbankrechner::DatenbankrechnerAuftrag;
    static constexpr std::string_view Name = "DatenbankrechnerAuftrag";
    static constexpr auto Members = std::tuple{
        Member("Aktion", &D::Aktion),     Member("Port", &D::Port),
        Member("Quelle", &D::Quelle),     Member("Quellpfad", &D::Quellpfad),
        Member("MitDaten", &D::MitDaten), Secret("Ergebnisschluessel", &D::Ergebnisschluessel),
    };
};
