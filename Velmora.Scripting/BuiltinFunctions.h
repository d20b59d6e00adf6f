#pragma once

#include <string_view>

namespace Velmora::Scripting {

enum class Builtin {
    Abs,
    Acos,
    Asin,
    Atan,
    Atan2,
    Ceiling,
    Cos,
    Exp,
    Floor,
    IEEERemainder,
    Ln,
    Log,
    Log10,
    Pow,
    Round,
    Sign,
    Sin,
    Sqrt,
    Tan,
    Truncate,
    Max,
    Min,
    If,
    In,
    Ifs,
    IsNull,
    IsNullOrEmpty
};

/// The built-in function whose name equals `name` in any letter case, or -1.
int FindBuiltin(std::string_view name);

} // namespace Velmora::Scripting
