#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace Ordavin::Tests {

/// The name of a picture test from the state it shows: "mit-logo", dark, on the small screen gives
/// "MitLogoDunkelKlein".
inline std::string Bildtestname(std::string_view zustand, bool dunkel, bool klein) {
    std::string name;
    bool gross = true;
    for (const char c : zustand) {
        if (c == '-') {
            gross = true;
            continue;
        }
        name += gross ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        gross = false;
    }
    return name + (dunkel ? "Dunkel" : "Hell") + (klein ? "Klein" : "");
}

} // namespace Ordavin::Tests
