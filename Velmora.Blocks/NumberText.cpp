#include "NumberText.h"

#include <algorithm>
#include <charconv>

namespace Velmora::Blocks::NumberText {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns i unchanged when no digit stands there, which is how IsDecimalText notices a missing run
// of digits.
std::size_t SkipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

// Whether every character from `from` on is a digit, and there is at least one.
bool AllDigits(std::string_view text, std::size_t from) {
    return from < text.size() && SkipDigits(text, from) == text.size();
}

// The whole text must be consumed. 9223372036854775807 still fits; one more is out of range and
// gives none.
std::optional<std::int64_t> ParseSignedDigits(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The decimal exponent of the first significant digit: 2 for 123.4, -3 for 0.00123.
long long Magnitude(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool found = false;
    long long magnitude = 0;
    const auto integerEnd = SkipDigits(text, i);
    // In 123.4 integerEnd is 3 and the first nonzero digit is at 0, so the magnitude is 3 - 0 - 1
    // = 2. Leading zeros are passed over.
    for (; i < integerEnd; ++i)
        if (!found && text[i] != '0') {
            found = true;
            magnitude = static_cast<long long>(integerEnd - i) - 1;
        }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (long long fraction = 1; i < text.size() && IsDigit(text[i]); ++i, ++fraction)
            if (!found && text[i] != '0') {
                found = true;
                magnitude = -fraction;
            }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // Capped at a million while reading, so a long run of digits cannot overflow.
        long long exponent = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000LL);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

} // namespace

std::optional<std::int64_t> IntegerFromJsonNumber(std::string_view raw) {
    if (!AllDigits(raw, !raw.empty() && raw.front() == '-' ? 1 : 0))
        return std::nullopt;
    return ParseSignedDigits(raw);
}

std::optional<std::int64_t> IntegerFromText(std::string_view text) {
    const bool signed_ = !text.empty() && (text.front() == '+' || text.front() == '-');
    // Refuses "+-5" here; once the plus is cut off, "-5" would pass as a number.
    if (!AllDigits(text, signed_ ? 1 : 0))
        return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    return ParseSignedDigits(!text.empty() && text.front() == '+' ? text.substr(1) : text);
}

bool IsDecimalText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    auto next = SkipDigits(text, i);
    if (next == i)
        return false;
    i = next;
    if (i < text.size() && text[i] == '.') {
        // For "1." the search starts at 2 and stays there, so a point without digits after it is
        // refused.
        next = SkipDigits(text, i + 1);
        if (next == i + 1)
            return false;
        i = next;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        next = SkipDigits(text, i);
        if (next == i)
            return false;
        i = next;
    }
    return i == text.size();
}

// Expects the shape to be checked beforehand, because from_chars by itself also reads "inf" and
// "nan".
std::optional<double> ToDouble(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    const auto digits = plus ? text.substr(1) : text;
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (end != digits.data() + digits.size())
        return std::nullopt;
    // The same error covers both ends of the range, and the magnitude tells them apart: 0.001e400
    // gives -3 + 400 = 397 and so none, 1e-400 gives -400 and so zero.
    if (error == std::errc::result_out_of_range) {
        // Too close to zero is zero, as every reader of these numbers has it; too large has no value.
        if (Magnitude(digits) >= 0)
            return std::nullopt;
        return digits.front() == '-' ? -0.0 : 0.0;
    }
    // Catches an empty text or a lone plus: nothing is consumed, so the length check above passes.
    if (error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace Velmora::Blocks::NumberText
