#pragma once

#include <Ordavin.Kern/Gdt/GdtZeichensatz.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace Ordavin::Kern::Einstellungen {

/// The GDT exchange of this workstation.
struct GdtEinstellungen {
    /// Full path of the request file that the practice system writes.
    std::optional<std::string> Importdatei;
    /// Full path of the answer file that this program writes.
    std::optional<std::string> Exportdatei;
    /// The configured character set of GDT files.
    Gdt::GdtZeichensatz Zeichensatz = Gdt::GdtZeichensatz::Cp437;
    /// The request file is deleted after it has been read.
    bool ImportdateiLoeschen = true;
    /// The program's own GDT identifier, used in the answer where the request names no receiver.
    std::string GdtId = "KAVIRON";

    bool operator==(const GdtEinstellungen&) const = default;
};

} // namespace Ordavin::Kern::Einstellungen

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Einstellungen::GdtEinstellungen> {
    using G = Ordavin::Kern::Einstellungen::GdtEinstellungen;
    static constexpr std::string_view Name = "GdtEinstellungen";
    static constexpr auto Members = std::tuple{
        Member("Importdatei", &G::Importdatei),
        Member("Exportdatei", &G::Exportdatei),
        Member("Zeichensatz", &G::Zeichensatz),
        Member("ImportdateiLoeschen", &G::ImportdateiLoeschen),
        Member("GdtId", &G::GdtId),
    };
};
