#pragma once

#include "EvalContext.h"
#include "ExpressionValue.h"

namespace Velmora::Scripting {

/// The functions the program adds to the expression language, callable under their exact names.
class VelmoraExpressionFunctions {
public:
    /// The widest PadLeft/PadRight accepts: a larger width is an error instead of a text that fills
    /// the memory.
    static constexpr std::int64_t MaxPadWidth = 10000;

    static ExpressionValue IsNullOrWhitespace(const FunctionArguments& args);
    static ExpressionValue FormatDate(const FunctionArguments& args);
    static ExpressionValue FormatDateTime(const FunctionArguments& args);
    static ExpressionValue FormatCurrency(const FunctionArguments& args);
    static ExpressionValue PadLeft(const FunctionArguments& args);
    static ExpressionValue PadRight(const FunctionArguments& args);

    /// True only for a date-time other than the zero date-time.
    static bool Eingetragen(const ExpressionValue& value);
};

} // namespace Velmora::Scripting
