#pragma once

#include "BsonDokument.h"
#include "Warnung.h"

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <bson/bson.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Tolerant readers of stored values: a missing member or one of an unexpected BSON type reads as
// nothing, so that documents written by older versions or edited by hand still load. Each reader
// takes the document and the member name; the first member of that name counts.
namespace Ordavin::Kern::Datenbank::BsonHilfen {

/// A BSON string; anything else is nothing.
std::optional<std::string> Text(const bson_t& d, std::string_view n);
/// Int32; Int64 by its low 32 bits; Double truncated toward zero and clamped, NaN as 0.
std::optional<std::int32_t> Ganzzahl(const bson_t& d, std::string_view n);
/// Int64; Int32 widened; Double truncated toward zero and clamped, NaN as 0.
std::optional<std::int64_t> Lang(const bson_t& d, std::string_view n);
/// Decimal128 and the integers exactly, Double to 15 significant digits. A value without decimal
/// equivalent (out of range, infinite, NaN) throws Velmora::Core::DezimalFehler.
std::optional<Velmora::Core::Dezimal> Dezimal(const bson_t& d, std::string_view n);
/// A text of exactly "yyyy-MM-dd" that names a real day.
std::optional<std::chrono::year_month_day> Tag(const bson_t& d, std::string_view n);
/// A text of exactly "HH:mm:ss" on the 24-hour clock.
std::optional<Velmora::Core::TimeOfDay> Zeit(const bson_t& d, std::string_view n);
/// A BSON date-time between 0001-01-01 and 9999-12-31 (UTC).
std::optional<Velmora::Core::Instant> Zeitpunkt(const bson_t& d, std::string_view n);
/// The elements of an array that are documents, in order; everything else is skipped.
std::vector<BsonDokument> Liste(const bson_t& d, std::string_view n);
/// A member that is a document, as a copy.
std::optional<BsonDokument> Unterdokument(const bson_t& d, std::string_view n);
/// A BSON boolean; anything else is false.
bool Flagge(const bson_t& d, std::string_view n);
/// BSON binary data of any subtype.
std::optional<std::vector<std::uint8_t>> Bytes(const bson_t& d, std::string_view n);

/// The `Id` text of `_id`: an ObjectId as 24 lower-case hexadecimal digits, a string unchanged.
std::optional<std::string> Kennung(const bson_t& d);

/// The stored form of an `Id`: an ObjectId when the text is 24 hexadecimal digits (either case),
/// the text itself otherwise.
struct Kennungswert {
    std::variant<bson_oid_t, std::string> Wert;
};
Kennungswert KennungWert(std::string_view id);

/// Adds an `_id` value (or a filter operand) under `n`.
BsonDokument& Mit(BsonDokument& d, std::string_view n, const Kennungswert& wert);
/// Adds the sub-document only when it has at least one member.
BsonDokument& Mit(BsonDokument& d, std::string_view n, const BsonDokument& unter);
/// Adds the sub-document only when it is present and has at least one member.
BsonDokument& Mit(BsonDokument& d, std::string_view n, const std::optional<BsonDokument>& unter);
/// Adds the documents as an array only when there is at least one.
BsonDokument& Mit(BsonDokument& d, std::string_view n, const std::vector<BsonDokument>& werte);

/// Reports, once per member name and number in a process, a stored number that names no member.
void UnbekannteZahlMelden(std::string_view n, std::int32_t zahl);

/// An enumeration stored as its number. A missing or unreadable member gives `vorgabe`. A number that
/// names no member is kept as it is (with one warning), so that a document of a newer version keeps
/// it through reading and writing back.
template <Velmora::Core::NamedEnum E> E Aufzaehlung(const bson_t& d, std::string_view n, E vorgabe) {
    const auto zahl = Ganzzahl(d, n);
    if (!zahl)
        return vorgabe;
    if (!Velmora::Core::EnumFromNumber<E>(*zahl))
        UnbekannteZahlMelden(n, *zahl);
    return static_cast<E>(*zahl);
}

} // namespace Ordavin::Kern::Datenbank::BsonHilfen
