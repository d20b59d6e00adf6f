#pragma once

#include <Velmora.Core/Record.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {

/// One step of the elevated run.
struct DatenbankrechnerSchritt {
    std::string Name;
    bool Ok = false;
    std::optional<std::string> Meldung;

    bool operator==(const DatenbankrechnerSchritt&) const = default;
};

/// The outcome of one elevated run, handed back in "ergebnis.json".
struct DatenbankrechnerErgebnis {
    bool Ok = false;
    std::optional<std::string> Fehler;
    std::vector<DatenbankrechnerSchritt> Schritte;
    std::optional<std::string> Rechner;
    std::vector<std::string> Adressen;
    std::int32_t Port = 0;
    std::optional<std::string> Benutzer;
    /// The password in plain form; in the file it stands only protected under the job's key.
    std::optional<std::string> Kennwort;
    std::optional<std::string> Version;
    bool WarSchonDa = false;
    std::optional<std::string> Sicherungsordner;

    bool operator==(const DatenbankrechnerErgebnis&) const = default;

    /// What is read of "ergebnis.json" at most: its steps may quote what a system command said.
    static constexpr std::size_t Grenze = 256 * 1024;

    /// The result file with the password opened under the job's key (`Ergebnisschluessel`); none when
    /// the file is missing, unreadable, no valid result, `null`, or its password does not open.
    static std::optional<DatenbankrechnerErgebnis>
    Lesen(const std::filesystem::path& datei, const std::optional<std::string>& ergebnisschluessel);
};

} // namespace Ordavin::Kern::Datenbankrechner

template <>
struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbankrechner::DatenbankrechnerSchritt> {
    using D = Ordavin::Kern::Datenbankrechner::DatenbankrechnerSchritt;
    static constexpr std::string_view Name = "DatenbankrechnerSchritt";
    static constexpr auto Members = std::tuple{
        Member("Name", &D::Name),
        Member("Ok", &D::Ok),
        Member("Meldung", &D::Meldung),
    };
};

template <>
struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbankrechner::DatenbankrechnerErgebnis> {
    using D = Ordavin::Kern::Datenbankrechner::DatenbankrechnerErgebnis;
    static constexpr std::string_view Name = "DatenbankrechnerErgebnis";
    static constexpr auto Members = std::tuple{
        Member("Ok", &D::Ok),
        Member("Fehler", &D::Fehler),
        Member("Schritte", &D::Schritte),
        Member("Rechner", &D::Rechner),
        Member("Adressen", &D::Adressen),
        Member("Port", &D::Port),
        Member("Benutzer", &D::Benutzer),
        Secret("Kennwort", &D::Kennwort),
        Member("Version", &D::Version),
        Member("WarSchonDa", &D::WarSchonDa),
        Member("Sicherungsordner", &D::Sicherungsordner),
    };
};
