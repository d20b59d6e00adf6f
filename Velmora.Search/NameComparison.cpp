/*
 * Compares names with ASCII letters folded to lower case, so equality tests and ordered sets agree
 * that "Title" and "TITLE" are one name.
 */
#include "Velmora.Search/NameComparison.h"

#include "Velmora.Core/Text.h"

#include <algorithm>

namespace Velmora::Search {

namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    return Core::Text::EqualsIgnoreAsciiCase(a, b);
}

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII on every platform.
        return static_cast<unsigned char>(Fold(x)) < static_cast<unsigned char>(Fold(y));
    });
}

bool IsBlank(std::string_view text) {
    return Core::Text::Trim(text).empty();
}

} // namespace Velmora::Search
