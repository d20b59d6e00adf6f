/*
 * Wraps PCRE2 so that patterns are compiled once and matches come back as byte ranges. Find and
 * FindNext both run through Match and differ only in whether PCRE2 checks the subject's UTF-8;
 * Replace uses the first for its opening search and the second for the rest. Match turns PCRE2's
 * result codes into none, a RegexMatch or an exception. A RegexMatch only views its subject, so
 * the subject's text must outlive it.
 */
#include "Regex.h"

#include <Velmora.Core/Text.h>

// The 8-bit library: subjects and patterns are UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <algorithm>
#include <pcre2.h>
#include <stdexcept>

namespace Velmora::Blocks {
namespace {

// Lets the unique_ptr in Match free the data on every way out, including the throws.
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "Fehler " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

// Number of bytes of the UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

} // namespace

std::optional<std::string_view> RegexMatch::Group(std::size_t n) const {
    // Unset has to be tested before substr, which would throw on that offset. A group that matched
    // nothing but took part gives an empty view, not none.
    if (n >= groups_.size() || groups_[n].first == PCRE2_UNSET)
        return std::nullopt;
    return subject_.substr(groups_[n].first, groups_[n].second - groups_[n].first);
}

void Regex::CodeDeleter::operator()(pcre2_real_code_8* code) const {
    pcre2_code_free(code);
}

Regex::Regex(std::string_view pattern, std::uint32_t options) {
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if ((options & IgnoreCase) != 0)
        flags |= PCRE2_CASELESS;
    if ((options & DotAll) != 0)
        flags |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The length is passed along, so the pattern needs no terminating zero. On failure the offset
    // counts bytes, not characters.
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                              &offset, nullptr));
    if (!code_)
        throw std::logic_error("Regulärer Ausdruck an Stelle " + std::to_string(offset) + ": " +
                               ErrorText(error));
}

Regex::~Regex() = default;

std::optional<RegexMatch> Regex::Find(std::string_view subject, std::size_t start) const {
    return Match(subject, start, 0);
}

// With the check off, PCRE2's behaviour is undefined for invalid UTF-8, so the subject must be
// unchanged since Find and start must lie on a character boundary.
std::optional<RegexMatch> Regex::FindNext(std::string_view subject, std::size_t start) const {
    return Match(subject, start, PCRE2_NO_UTF_CHECK);
}

std::optional<RegexMatch> Regex::Match(std::string_view subject, std::size_t start,
                                       std::uint32_t options) const {
    // A start equal to the size is allowed, so an empty match at the very end can still be found.
    if (start > subject.size())
        return std::nullopt;
    // Match data per call: the compiled pattern is shared between threads, the match state is not.
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    if (!data)
        throw std::bad_alloc();
    // The whole subject is passed with an offset instead of being cut, so anchors, word boundaries
    // and lookbehind see the text before start.
    const int result = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                   start, options, data.get(), nullptr);
    if (result == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    // The codes are negative and ERR1 is the highest of them, which is why the range reads
    // backwards.
    if (result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21)
        throw Core::Text::InvalidUtf8("Ungültige UTF-8-Folge an Byte " +
                                      std::to_string(pcre2_get_ovector_pointer(data.get())[0]));
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT ||
        result == PCRE2_ERROR_HEAPLIMIT)
        throw RegexLimitExceeded("Regulärer Ausdruck: " + ErrorText(result));
    if (result < 0)
        throw std::runtime_error("Regulärer Ausdruck: " + ErrorText(result));
    const auto* vector = pcre2_get_ovector_pointer(data.get());
    const auto count = pcre2_get_ovector_count(data.get());
    // Groups past the highest one that took part are not set by the match.
    std::vector<std::pair<std::size_t, std::size_t>> groups(count, {PCRE2_UNSET, PCRE2_UNSET});
    // The result is the highest group that took part plus one. For (a)|(b) on "a" it is 2 while
    // count is 3, so group 2 stays unset. The offsets are copied because the match data is freed
    // on return.
    for (std::uint32_t i = 0; i < count && i < static_cast<std::uint32_t>(result); ++i)
        groups[i] = {vector[2 * i], vector[2 * i + 1]};
    return RegexMatch(subject, std::move(groups));
}

// Before each search, out holds the finished text for everything in front of pos. With x* and "-",
// the subject "ab" becomes "-a-b-".
std::string Regex::Replace(std::string_view subject, std::string_view replacement) const {
    std::string out;
    out.reserve(subject.size());
    std::size_t pos = 0;
    for (auto match = Find(subject, pos); match; match = FindNext(subject, pos)) {
        out.append(subject.substr(pos, match->Begin() - pos));
        out.append(replacement);
        pos = match->End();
        if (match->End() == match->Begin()) {
            // An empty match: step over one whole character so the search moves on.
            if (pos >= subject.size())
                break;
            // Stepping a single byte could land inside a character, where FindNext must not start.
            // The minimum keeps the step within the subject.
            const auto length =
                std::min(SequenceLength(static_cast<unsigned char>(subject[pos])), subject.size() - pos);
            out.append(subject.substr(pos, length));
            pos += length;
        }
    }
    if (pos < subject.size())
        out.append(subject.substr(pos));
    return out;
}

} // namespace Velmora::Blocks
