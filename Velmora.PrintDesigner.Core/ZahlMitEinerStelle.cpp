#include "ZahlMitEinerStelle.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace Velmora::PrintDesigner::Core {

std::string ZahlMitEinerStelle(double wert) {
    if (std::isnan(wert))
        return "NaN";
    if (std::isinf(wert))
        return wert < 0 ? "-∞" : "∞";
    // The number is first taken to 15 significant digits, then rounded to one decimal: so 0.35, stored
    // as 0.34999…, shows as 0,4 as a reader expects.
    char puffer[40];
    const auto ende =
        std::to_chars(puffer, puffer + sizeof puffer, std::fabs(wert), std::chars_format::scientific, 14).ptr;
    const std::string_view text(puffer, static_cast<std::size_t>(ende - puffer));
    const auto e = text.find('e');
    const std::string ziffern = std::string(text.substr(0, 1)) + std::string(text.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

    // The digits of ten times the value up to the units, and the first digit after them.
    const int behalten = exponent + 2;
    std::string zehntel;
    char rundung = '0';
    if (behalten >= static_cast<int>(ziffern.size())) {
        zehntel = ziffern + std::string(static_cast<std::size_t>(behalten) - ziffern.size(), '0');
    } else if (behalten > 0) {
        zehntel = ziffern.substr(0, static_cast<std::size_t>(behalten));
        rundung = ziffern[static_cast<std::size_t>(behalten)];
    } else if (behalten == 0) {
        rundung = ziffern[0];
    }
    if (rundung >= '5') {
        std::size_t i = zehntel.size();
        while (i > 0 && zehntel[i - 1] == '9')
            zehntel[--i] = '0';
        if (i == 0)
            zehntel.insert(zehntel.begin(), '1');
        else
            ++zehntel[i - 1];
    }
    const auto erste = zehntel.find_first_not_of('0');
    zehntel = erste == std::string::npos ? "0" : zehntel.substr(erste);

    std::string out = wert < 0 && zehntel != "0" ? "-" : "";
    out += zehntel.size() > 1 ? zehntel.substr(0, zehntel.size() - 1) : "0";
    if (zehntel.back() != '0') {
        out += ',';
        out += zehntel.back();
    }
    return out;
}

} // namespace Velmora::PrintDesigner::Core
