/*
 * Lists the kinds of program start and gives the record layer a text for each.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>

namespace Ordavin::Kern::Befehlszeile {

/// What a start of the program is for; decided by the command line.
enum class Startart : std::int32_t {
    // Also the result of an empty command line.
    Verwaltung = 0,
    Dokument = 1,
    Hilfe = 2,
    Selbsttest = 3,
    Sicherung = 4,
    Datenbankrechner = 5,
    DatenbankEntfernen = 6,
};

} // namespace Ordavin::Kern::Befehlszeile

template <> struct Velmora::Core::EnumNames<Ordavin::Kern::Befehlszeile::Startart> {
    using E = Ordavin::Kern::Befehlszeile::Startart;
    // The size is written out: a further row does not compile until it is raised, and a new
    // enumerator has no name until its row exists.
    static constexpr std::array<std::pair<E, std::string_view>, 7> Values{{
        {E::Verwaltung, "Verwaltung"},
        {E::Dokument, "Dokument"},
        {E::Hilfe, "Hilfe"},
        {E::Selbsttest, "Selbsttest"},
        {E::Sicherung, "Sicherung"},
        {E::Datenbankrechner, "Datenbankrechner"},
        {E::DatenbankEntfernen, "DatenbankEntfernen"},
    }};
};
