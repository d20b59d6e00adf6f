#pragma once

#include <QString>
#include <exception>

namespace Ordavin::ViewModels {

/// The words for a failure that a message quotes in brackets: for a file or system error the German
/// name of the cause (and the path, when the error names one), for any other failure its own message.
QString Fehlertext(const std::exception& fehler);

/// The failure itself: the thread pool hands over what is no QException wrapped.
std::exception_ptr Ursache(std::exception_ptr fehler);

} // namespace Ordavin::ViewModels
