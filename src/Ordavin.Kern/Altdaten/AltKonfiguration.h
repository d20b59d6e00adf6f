#pragma once

#include <Ordavin.Kern/Gdt/GdtZeichensatz.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Altdaten {

/// What the predecessor program Sorvenic kept on this computer in "Sorvenic.config" and this program
/// can suggest: the server of its database, and how it exchanged GDT files. Reading never fails: a
/// missing or broken file, or a value of an unexpected kind, only leaves the value or the whole
/// configuration absent.
struct AltKonfiguration {
    std::optional<std::string> Server;
    /// Greater than 0 when present.
    std::optional<std::int32_t> Port;
    std::optional<Gdt::GdtZeichensatz> Zeichensatz;
    /// Full path of the request file Sorvenic read.
    std::optional<std::string> Importdatei;
    /// Full path of the answer file Sorvenic wrote.
    std::optional<std::string> Exportdatei;

    bool operator==(const AltKonfiguration&) const = default;

    static constexpr std::string_view Dateiname = "Sorvenic.config";

    /// The configuration of the first place that yields one; none when no place does.
    static std::optional<AltKonfiguration> Lesen();
    /// The configuration in one file; none when there is no such file, it cannot be read, it is no
    /// JSON or its root is no object.
    static std::optional<AltKonfiguration> LesenAus(const std::filesystem::path& datei);
    /// The candidate files: "Sorvenic/Sorvenic.config" in the common application data, then in the
    /// user's local application data. A folder the system cannot name is left out.
    static std::vector<std::filesystem::path> Orte();

private:
    /// The first member of the root whose name matches `schluessel` in any ASCII letter case decides:
    /// a string trimmed (none when blank), a number as its text in the file, anything else none.
    static std::optional<std::string> Wert(const Velmora::Core::JsonValue& wurzel,
                                           std::string_view schluessel);
};

} // namespace Ordavin::Kern::Altdaten

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Altdaten::AltKonfiguration> {
    using A = Ordavin::Kern::Altdaten::AltKonfiguration;
    static constexpr std::string_view Name = "AltKonfiguration";
    static constexpr auto Members = std::tuple{
        Member("Server", &A::Server),           Member("Port", &A::Port),
        Member("Zeichensatz", &A::Zeichensatz), Member("Importdatei", &A::Importdatei),
        Member("Exportdatei", &A::Exportdatei),
    };
};
