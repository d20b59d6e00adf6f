#pragma once

#include "ArbeitsplatzEinstellungen.h"
#include "JsonFormFehler.h"

#include <string>
#include <string_view>

namespace Ordavin::Kern::Einstellungen {

/// The JSON form of "arbeitsplatz.json": one object with the members in declared order, absent values
/// left out, "Format", "Port" and "ImportdateiLoeschen" always written, the derived members never;
/// "Zeichensatz" as the member name of its character set. Indented by two spaces with CR LF and the
/// program's escaping, so that files stay byte for byte what every earlier version wrote.
class ArbeitsplatzJson {
public:
    ArbeitsplatzJson() = delete;

    static std::string Schreiben(const ArbeitsplatzEinstellungen& einstellungen);

    /// The settings of a file's text (UTF-8, no byte-order mark). Every member the text lacks, or holds
    /// as null, keeps its default, also inside "Datenbank" and "Gdt"; members of other names, "Name" and
    /// "IstEingerichtet" among them, are skipped; the literal null gives the defaults. "Zeichensatz"
    /// takes a member name in any letter case or a number. Throws JsonFormFehler for a text that is no
    /// JSON object and for a member of the wrong kind (a text for a number, an unknown character set).
    static ArbeitsplatzEinstellungen Lesen(std::string_view text);
};

} // namespace Ordavin::Kern::Einstellungen
