#pragma once

#include <Velmora.Core/Time.h>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The texts of instants that the self-update writes, reads and shows.
namespace Velmora::Selbstupdate::Zeittext {

/// ISO 8601 in UTC as the state file stores it: "2024-05-01T18:30:00Z", with up to seven fraction digits.
std::string Iso(Velmora::Core::Instant utc);

/// Reads "yyyy-MM-ddTHH:mm:ss", optional fraction digits, and "Z" or an offset "+HH:mm"/"-HH:mm"
/// (a text without either counts as UTC). None for anything else, including impossible dates.
std::optional<Velmora::Core::Instant> IsoLesen(std::string_view text);

/// Exactly "yyyy-MM-ddTHH:mm:ssZ": no fraction, no offset, no blanks; a valid date and time.
std::optional<Velmora::Core::Instant> SignaturzeitLesen(std::string_view text);

/// "dd.MM.yyyy HH:mm:ss" of an instant, shown as UTC.
std::string DatumUhrzeitUtc(Velmora::Core::Instant utc);

/// "dd.MM., HH:mm" of a local wall-clock time.
std::string TagUndUhrzeit(std::chrono::local_seconds lokal);

/// "yyyy-MM-dd HH:mm:ss" of a local wall-clock time.
std::string Protokollzeit(std::chrono::local_seconds lokal);

} // namespace Velmora::Selbstupdate::Zeittext
