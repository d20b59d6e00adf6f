#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Datenbank {

/// Reports something the storage layer tolerated but should not have found (an enumeration number
/// that names no member): one line on stderr, so a damaged document is noticed without failing the read.
void Warnung(std::string_view text);

/// The line that a log message of the MongoDB client library becomes in the program's own log on
/// standard error: "Fehler: Datenbank-Client (<domain>): <text>" for its errors and critical messages,
/// "Warnung: …" for its warnings; none for its plain messages, information, debug and trace lines,
/// which would otherwise fill the journal every half second while no server answers.
std::optional<std::string> MongoProtokollzeile(int stufe, std::string_view bereich, std::string_view text);

/// Routes the client library's log through `MongoProtokollzeile`, so that none of it reaches standard
/// output. Done once with the library's set-up; may be called again.
void MongoProtokollEinrichten();

} // namespace Ordavin::Kern::Datenbank
