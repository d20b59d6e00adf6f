#pragma once

#include <set>
#include <string>
#include <string_view>

// Document type, table, column and field names of the index compare without regard to case. They are
// ASCII identifiers (and SQLite folds only ASCII letters in names), so ASCII folding is exact.
namespace Velmora::Search {

bool NamesEqual(std::string_view a, std::string_view b);

struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using NameSet = std::set<std::string, NameLess>;

/// Trimmed of white space; true when nothing is left.
bool IsBlank(std::string_view text);

} // namespace Velmora::Search
