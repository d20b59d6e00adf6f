#pragma once

#include "PgVerbindung.h"

#include <Velmora.Core/Time.h>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// How a field of the predecessor's tables becomes a member of a row record. Numbers come from integers
// of any width, decimals and floating values (rounded half to even), booleans and integer texts; times
// from timestamps and dates.
namespace Ordavin::Kern::Altdaten {

/// A number column whose value is no integer text or lies beyond 32 bits. It ends a read as it is.
class AltwertFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A number column whose value has a type that never becomes a number (raw bytes, a time of day, an
/// interval, …). The reader reports it as a table it could not read.
class AltwertUnmoeglich : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// NULL gives 0. Throws AltwertFehler and AltwertUnmoeglich.
std::int32_t AltZahl(const PgErgebnis& ergebnis, int zeile, int spalte);
/// NULL gives none; any other value its text.
std::optional<std::string> AltText(const PgErgebnis& ergebnis, int zeile, int spalte);
/// NULL gives none; a timestamp as read (fraction kept), a date at 00:00; any other type, and a time
/// beyond the years 1 to 9999, none.
std::optional<Velmora::Core::LocalDateTime> AltZeit(const PgErgebnis& ergebnis, int zeile, int spalte);

} // namespace Ordavin::Kern::Altdaten
