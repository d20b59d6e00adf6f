/*
 * Finds a built-in function by name with a linear search that ignores ASCII case.
 */
#include "BuiltinFunctions.h"

#include <Velmora.Core/Text.h>
#include <array>

namespace Velmora::Scripting {
namespace {

// Must keep the order of the enum `Builtin`, so that an index found here converts to it: "Abs" is
// 0, "if" is 22.
constexpr std::array<std::string_view, 27> Names = {
    "Abs",           "Acos",     "Asin", "Atan",  "Atan2", "Ceiling", "Cos",  "Exp",    "Floor",
    "IEEERemainder", "Ln",       "Log",  "Log10", "Pow",   "Round",   "Sign", "Sin",    "Sqrt",
    "Tan",           "Truncate", "Max",  "Min",   "if",    "in",      "ifs",  "isNull", "isNullOrEmpty"};

} // namespace

int FindBuiltin(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (Core::Text::EqualsIgnoreAsciiCase(Names[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Velmora::Scripting
