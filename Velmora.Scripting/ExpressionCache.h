#pragma once

#include "ExpressionTree.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Velmora::Scripting {

/// Parsed expressions by their text, shared by all threads. Bounded: when full, the oldest entry
/// makes room, so texts that keep changing cannot grow it without limit.
class ExpressionCache {
public:
    explicit ExpressionCache(std::size_t capacity) : capacity_(capacity) {}

    /// The parsed expression of the text, parsed on first use; a syntax error is not kept.
    std::shared_ptr<const ParsedExpression> Get(std::string_view text);

    std::size_t Size() const;

    /// The one cache of the process.
    static ExpressionCache& Shared();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const std::size_t capacity_;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ParsedExpression>, Hash, std::equal_to<>> entries_;
    std::deque<std::string> order_;
};

} // namespace Velmora::Scripting
