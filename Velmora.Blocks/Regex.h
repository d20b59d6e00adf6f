#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pcre2_real_code_8;

namespace Velmora::Blocks {

/// PCRE2 gave up on a subject (its match or depth limit): only pathological input reaches this, and
/// callers that read outside text may treat such a subject as not understood.
class RegexLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One match of a Regex: byte offsets into the subject it was found in.
class RegexMatch {
public:
    RegexMatch(std::string_view subject, std::vector<std::pair<std::size_t, std::size_t>> groups)
        : subject_(subject), groups_(std::move(groups)) {}

    std::size_t Begin() const { return groups_[0].first; }
    std::size_t End() const { return groups_[0].second; }
    /// The text of capture group `n`; none when the group took no part in the match.
    std::optional<std::string_view> Group(std::size_t n) const;

private:
    std::string_view subject_;
    /// [begin, end) per group, group 0 the whole match; Unset for a group that did not match.
    std::vector<std::pair<std::size_t, std::size_t>> groups_;
};

/// A PCRE2 pattern in UTF-8 mode with Unicode classes (\s, \w, \b and \p{…} mean their Unicode
/// sense), compiled once and then shared read-only by any number of threads. A subject that is no UTF-8
/// fails with Core::Text::InvalidUtf8.
class Regex {
public:
    enum Options : std::uint32_t {
        Plain = 0,
        IgnoreCase = 1u << 0,
        /// "." also matches line breaks.
        DotAll = 1u << 1,
    };

    /// Throws std::logic_error when the pattern does not compile: patterns are fixed in the program.
    explicit Regex(std::string_view pattern, std::uint32_t options = Plain);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// The first match that starts at or after byte `start`. Throws RegexLimitExceeded when PCRE2 gives
    /// up (a match, depth or heap limit), which only pathological input reaches.
    std::optional<RegexMatch> Find(std::string_view subject, std::size_t start = 0) const;

    /// The same for a subject that an earlier `Find` has checked: the UTF-8 check covers the whole
    /// subject, so a walk through a long text checks it once instead of at every match.
    std::optional<RegexMatch> FindNext(std::string_view subject, std::size_t start) const;

    bool IsMatch(std::string_view subject) const { return Find(subject).has_value(); }

    /// Every match, left to right and without overlapping, replaced by `replacement` taken literally.
    std::string Replace(std::string_view subject, std::string_view replacement) const;

private:
    std::optional<RegexMatch> Match(std::string_view subject, std::size_t start, std::uint32_t options) const;

    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::unique_ptr<pcre2_real_code_8, CodeDeleter> code_;
};

} // namespace Velmora::Blocks
