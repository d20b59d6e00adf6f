#pragma once

#include <optional>
#include <string>

// The password of a result travels under the key that the starter put into the job: the elevated
// run protects it, only the starter can open it again, and it never stands in the file in clear.
namespace Ordavin::Kern::Datenbankrechner::Ergebniskennwort {

/// The Base64 of the protected password; none when there is no password, or no usable key (then the
/// password is left out rather than written in clear).
std::optional<std::string> Schuetzen(const std::optional<std::string>& kennwort,
                                     const std::optional<std::string>& schluessel);

/// Turns a protected password back into the plain one in place; false when it does not open under
/// the key. An absent password stays absent.
bool Oeffnen(std::optional<std::string>& kennwort, const std::optional<std::string>& schluessel);

} // namespace Ordavin::Kern::Datenbankrechner::Ergebniskennwort
