/*
 * Trims white space, takes off one sign, insists on a digit and hands the rest, its minus put
 * back, to std::from_chars, which must use up the whole text.
 */
#include "InvariantInteger.h"

#include <charconv>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Search {

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::optional<std::int64_t> ParseInvariantInt64(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Turns away a second sign: "+-5" leaves "-5" here, which std::from_chars would accept as a
    // number.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    // Parsed with its sign, so that the smallest value, whose magnitude has no positive form, reads too.
    std::string digits = negative ? "-" : "";
    digits.append(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An end short of the text means trailing characters, as in "12a"; an error covers a value out
    // of range.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
