#pragma once

#include <stdexcept>

namespace Velmora::Scripting {

/// Every failure of parsing or evaluating an expression; the message is what the caller shows or
/// recognises (a missing parameter reads "Parameter X not defined.").
class ExpressionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Velmora::Scripting
