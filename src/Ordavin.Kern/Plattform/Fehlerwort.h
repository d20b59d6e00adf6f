#pragma once

#include <exception>
#include <string>

namespace Ordavin::Kern::Plattform {

/// The words for a failure that a message quotes in brackets: for a file or system error the German
/// name of the cause (and the path, when the error names one), for any other failure its own message.
std::string Fehlerwort(const std::exception& fehler);

/// A failure's own message, or "Ein unerwarteter Fehler ist aufgetreten." for one without.
std::string Fehlermeldung(const std::exception_ptr& fehler);

} // namespace Ordavin::Kern::Plattform
