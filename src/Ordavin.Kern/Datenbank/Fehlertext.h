#pragma once

#include <exception>
#include <string>

namespace Ordavin::Kern::Datenbank {

/// The German words for a failure that a message quotes in brackets, the same wherever it is shown:
/// a database client's failure by what it means (its own English words go to the log only), a file or
/// system error by the German name of its cause (and the path, when it names one), any other failure by
/// its own message.
std::string Fehlertext(const std::exception& fehler);

/// The same for a caught failure; one that is no exception is "Ein unerwarteter Fehler ist aufgetreten."
std::string Fehlertext(const std::exception_ptr& fehler);

/// A failure's own message, a database client's failure in the German of Fehlertext: for reports that
/// quote a system error as it stands, with the program or file it names.
std::string EigeneMeldung(const std::exception& fehler);

} // namespace Ordavin::Kern::Datenbank
