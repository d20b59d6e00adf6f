#pragma once

#include <string>
#include <system_error>

namespace Ordavin::Kern::Plattform {

/// The German words for a system error, for messages that quote the cause in brackets.
std::string SystemfehlerText(std::error_code fehler);

/// Whether the error is a missing access right (which retrying never mends).
bool IstFehlendesRecht(std::error_code fehler);

} // namespace Ordavin::Kern::Plattform
