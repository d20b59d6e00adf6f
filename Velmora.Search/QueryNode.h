#pragma once

#include "Velmora.Search/NameComparison.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Search {

class QueryNode;
/// Nodes never change once made, so trees, plans and runs share them freely between threads.
using QueryNodePtr = std::shared_ptr<const QueryNode>;

/// A node of a query tree: a phrase, an AND or OR group, or a field filter. Each node knows how
/// deeply it nests and how much of FTS5's parser stack its text will need, so that a tree too deep
/// for FTS5 is refused before SQLite sees it.
class QueryNode {
public:
    virtual ~QueryNode() = default;

    /// Nesting depth of groups and field filters; 0 for a phrase.
    std::int32_t Depth() const { return depth_; }
    /// The largest number of tokens in one phrase of the subtree.
    std::int32_t MaxPhraseTokens() const { return maxPhraseTokens_; }
    /// An estimate of the stack FTS5's expression parser needs for the rendered subtree.
    std::int32_t ParserStack() const { return parserStack_; }
    virtual bool IsPhrase() const { return false; }

    /// Adds the column of every field filter of the subtree.
    virtual void CollectColumns(NameSet& columns) const = 0;
    /// Appends the subtree in FTS5 query syntax.
    virtual void Render(std::string& out) const = 0;
    std::string ToString() const;

    /// A group with the operator whose children are those of `left` and then of `right`: a chain of
    /// clauses with one operator stays one flat group.
    static QueryNodePtr Combine(const QueryNodePtr& left, const QueryNodePtr& right, bool isOr);
    /// Adds the children of `node` when it is a group with the same operator, else `node` itself.
    static void Append(std::vector<QueryNodePtr>& children, const QueryNodePtr& node, bool isOr);

protected:
    QueryNode(std::int32_t depth, std::int32_t maxPhraseTokens, std::int32_t parserStack)
        : depth_(depth), maxPhraseTokens_(maxPhraseTokens), parserStack_(parserStack) {}

private:
    std::int32_t depth_;
    std::int32_t maxPhraseTokens_;
    std::int32_t parserStack_;
};

/// A quoted phrase of tokens, optionally matched as a prefix.
class PhraseNode final : public QueryNode {
public:
    /// Throws ArgumentError ("tokens") for an empty list.
    PhraseNode(std::vector<std::string> tokens, bool prefix);

    const std::vector<std::string>& Tokens() const { return tokens_; }
    bool Prefix() const { return prefix_; }
    bool IsPhrase() const override { return true; }
    void CollectColumns(NameSet&) const override {}
    void Render(std::string& out) const override;

private:
    std::vector<std::string> tokens_;
    bool prefix_;
};

/// Children joined by AND or by OR.
class BooleanNode final : public QueryNode {
public:
    /// Throws ArgumentError ("children") for an empty list or a missing child.
    BooleanNode(std::vector<QueryNodePtr> children, bool isOr);

    const std::vector<QueryNodePtr>& Children() const { return children_; }
    bool IsOr() const { return isOr_; }
    void CollectColumns(NameSet& columns) const override;
    void Render(std::string& out) const override;

private:
    std::vector<QueryNodePtr> children_;
    bool isOr_;
};

/// A subtree restricted to one column of the full-text table.
class ColumnNode final : public QueryNode {
public:
    /// `column` as spelled in the index file. Throws ArgumentError for a blank column ("column") or a
    /// missing inner node ("inner").
    ColumnNode(std::string column, QueryNodePtr inner);

    const std::string& Column() const { return column_; }
    const QueryNodePtr& Inner() const { return inner_; }
    void CollectColumns(NameSet& columns) const override;
    void Render(std::string& out) const override;

private:
    std::string column_;
    QueryNodePtr inner_;
};

} // namespace Velmora::Search
