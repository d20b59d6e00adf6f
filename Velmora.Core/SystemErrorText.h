#pragma once

#include <string>
#include <system_error>

namespace Velmora::Core {

/// The German words for a system error, for messages that quote the cause in brackets; the program's
/// messages are German, and the C library's own texts are English.
std::string SystemErrorText(std::error_code error);

} // namespace Velmora::Core
