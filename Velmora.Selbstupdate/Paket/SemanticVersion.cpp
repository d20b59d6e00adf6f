/*
 * Parses, prints and orders semantic versions. Parse takes the text apart from the back: it cuts
 * off the build metadata, then the pre-release label, and reads the three numbers from what
 * remains. Identifiers checks both suffixes, and it refuses leading zeros in the label, on which
 * CompareIdentifier relies when it compares numbers by their length. NormalizedVersion is Parse
 * followed by ToString.
 */
#include "SemanticVersion.h"

#include <algorithm>
#include <charconv>

namespace Velmora::Selbstupdate::Paket {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsIdentifierChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// An empty text is not numeric, which lets Number refuse an empty part such as the one in "1..3".
bool IsNumeric(std::string_view s) {
    for (const char c : s)
        if (!IsDigit(c))
            return false;
    return !s.empty();
}

std::string_view TrimAscii(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "007" gives 7; a number that does not fit into 64 bits gives none instead of wrapping round.
std::optional<std::uint64_t> Number(std::string_view s) {
    if (!IsNumeric(s))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// Dot-separated identifiers, none empty, each of [0-9A-Za-z-].
std::optional<std::vector<std::string>> Identifiers(std::string_view s, bool checkLeadingZeros) {
    std::vector<std::string> parts;
    for (;;) {
        const auto dot = s.find('.');
        const auto part = s.substr(0, dot);
        // Also catches a dot at the end: after "beta" in "beta." the remaining text is empty.
        if (part.empty())
            return std::nullopt;
        for (const char c : part)
            if (!IsIdentifierChar(c))
                return std::nullopt;
        // SemVer forbids leading zeros in numeric identifiers; "01" would compare equal to "1" and
        // so break the rule that equal versions have equal texts.
        if (checkLeadingZeros && part.size() > 1 && part[0] == '0' && IsNumeric(part))
            return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos)
            return parts;
        s.remove_prefix(dot + 1);
    }
}

// Numeric identifiers stay text here, so they can have more digits than an integer type holds. "9"
// against "10" is less because it is shorter, though plain text order would put it after.
std::strong_ordering CompareIdentifier(const std::string& a, const std::string& b) {
    const bool numericA = IsNumeric(a);
    const bool numericB = IsNumeric(b);
    if (numericA && numericB) {
        // Numbers of any length, without leading zeros: the longer one is larger.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        // At equal length, text order and numeric order of digits agree.
        return a.compare(b) <=> 0;
    }
    if (numericA != numericB)
        return numericA ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

} // namespace

SemanticVersion::SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch,
                                 std::vector<std::string> preRelease)
    : major_(major), minor_(minor), patch_(patch), preRelease_(std::move(preRelease)) {}

std::optional<SemanticVersion> SemanticVersion::Parse(std::string_view text) {
    text = TrimAscii(text);
    // The build part goes first because it may contain hyphens: in "1.2.3+a-b" the hyphen does not
    // begin a pre-release label.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        // Leading zeros are allowed here, as in "+001", since this part is checked and then
        // dropped.
        if (!Identifiers(text.substr(plus + 1), false))
            return std::nullopt;
        text = text.substr(0, plus);
    }
    std::vector<std::string> preRelease;
    // The first hyphen starts the label, and later ones belong to it: "1.0.0-x-y" has the label
    // "x-y".
    if (const auto hyphen = text.find('-'); hyphen != std::string_view::npos) {
        auto identifiers = Identifiers(text.substr(hyphen + 1), true);
        if (!identifiers)
            return std::nullopt;
        preRelease = std::move(*identifiers);
        text = text.substr(0, hyphen);
    }
    const auto first = text.find('.');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = text.find('.', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto major = Number(text.substr(0, first));
    const auto minor = Number(text.substr(first + 1, second - first - 1));
    const auto patch = Number(text.substr(second + 1));
    if (!major || !minor || !patch)
        return std::nullopt;
    return SemanticVersion(*major, *minor, *patch, std::move(preRelease));
}

std::string SemanticVersion::ToString() const {
    std::string text = std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(patch_);
    for (std::size_t i = 0; i < preRelease_.size(); ++i) {
        text += i == 0 ? "-" : ".";
        text += preRelease_[i];
    }
    return text;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (const auto c = a.major_ <=> b.major_; c != 0)
        return c;
    if (const auto c = a.minor_ <=> b.minor_; c != 0)
        return c;
    if (const auto c = a.patch_ <=> b.patch_; c != 0)
        return c;
    // A release ranks above its own pre-releases: 1.0.0 is greater than 1.0.0-rc.1.
    if (a.preRelease_.empty() != b.preRelease_.empty())
        return a.preRelease_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    const auto n = std::min(a.preRelease_.size(), b.preRelease_.size());
    // The first identifier that differs decides.
    for (std::size_t i = 0; i < n; ++i)
        if (const auto c = CompareIdentifier(a.preRelease_[i], b.preRelease_[i]); c != 0)
            return c;
    // With a common beginning, the longer label ranks higher: 1.0.0-alpha is less than
    // 1.0.0-alpha.1.
    return a.preRelease_.size() <=> b.preRelease_.size();
}

// For example, " 01.2.3+x " becomes "1.2.3".
std::optional<std::string> NormalizedVersion(std::string_view text) {
    if (const auto version = SemanticVersion::Parse(text))
        return version->ToString();
    return std::nullopt;
}

} // namespace Velmora::Selbstupdate::Paket
