#pragma once

#include <QString>
#include <exception>

namespace Ordavin::ViewModels {

/// The text of a failed render or print: the message of the print failure in the chain, which is complete
/// German text, else `anfang` + the failure's message + `ende`.
QString Druckfehlertext(std::exception_ptr fehler, const QString& anfang, const QString& ende);

} // namespace Ordavin::ViewModels
