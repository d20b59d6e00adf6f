/*
 * Builds the immutable query tree and turns it into FTS5 text. Nodes are made bottom up: each
 * constructor derives depth, longest phrase and parser stack from children that are already
 * complete, so reading these numbers needs no walk over the tree. Combine joins two subtrees
 * through Append and a new BooleanNode. Render and CollectColumns recurse from the node they are
 * called on and add to one string or set that is passed down.
 */
#include "Velmora.Search/QueryNode.h"

#include "Velmora.Search/QueryText.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>

namespace Velmora::Search {

namespace {

// Returns its argument so that the check can run inside the base class initializer.
const std::vector<std::string>& NonEmptyTokens(const std::vector<std::string>& tokens) {
    if (tokens.empty())
        throw ArgumentError("A phrase needs at least one token.", "tokens");
    return tokens;
}

const std::vector<QueryNodePtr>& CheckedChildren(const std::vector<QueryNodePtr>& children) {
    if (children.empty() || std::any_of(children.begin(), children.end(), [](const auto& c) { return !c; }))
        throw ArgumentError("A group needs at least one child and no missing child.", "children");
    return children;
}

const QueryNodePtr& CheckedInner(const QueryNodePtr& inner) {
    if (!inner)
        throw ArgumentError("A field filter needs an inner node.", "inner");
    return inner;
}

std::int32_t GroupDepth(const std::vector<QueryNodePtr>& children) {
    std::int32_t depth = 0;
    for (const auto& child : CheckedChildren(children))
        depth = std::max(depth, child->Depth());
    return 1 + depth;
}

std::int32_t GroupMaxPhraseTokens(const std::vector<QueryNodePtr>& children) {
    std::int32_t tokens = 0;
    for (const auto& child : CheckedChildren(children))
        tokens = std::max(tokens, child->MaxPhraseTokens());
    return tokens;
}

// Each operator after the first and each parenthesised child hold further entries on FTS5's parser
// stack while the child is parsed.
std::int32_t GroupParserStack(const std::vector<QueryNodePtr>& children) {
    // The largest need of a single child counts, not the sum. Two phrases need max(2, 2 + 2) = 4;
    // a group of that size as second child needs 4 + 1 + 2 = 7.
    std::int32_t stack = 0;
    for (std::size_t i = 0; i < CheckedChildren(children).size(); ++i) {
        const auto& child = children[i];
        stack = std::max(stack, child->ParserStack() + (child->IsPhrase() ? 0 : 1) + (i > 0 ? 2 : 0));
    }
    return stack;
}

} // namespace

std::string QueryNode::ToString() const {
    std::string text;
    Render(text);
    return text;
}

// A null side is added as a plain child, and the BooleanNode constructor then throws.
QueryNodePtr QueryNode::Combine(const QueryNodePtr& left, const QueryNodePtr& right, bool isOr) {
    std::vector<QueryNodePtr> children;
    Append(children, left, isOr);
    Append(children, right, isOr);
    return std::make_shared<BooleanNode>(std::move(children), isOr);
}

void QueryNode::Append(std::vector<QueryNodePtr>& children, const QueryNodePtr& node, bool isOr) {
    const auto* group = dynamic_cast<const BooleanNode*>(node.get());
    // With x AND y on the left and z on the right, the result is one group of three at depth 1,
    // not a nested one at depth 2.
    if (group && group->IsOr() == isOr)
        children.insert(children.end(), group->Children().begin(), group->Children().end());
    else
        children.push_back(node);
}

// The base class is initialised before the members, so the tokens are counted before the vector is
// moved from.
PhraseNode::PhraseNode(std::vector<std::string> tokens, bool prefix)
    : QueryNode(0, static_cast<std::int32_t>(NonEmptyTokens(tokens).size()), 2), tokens_(std::move(tokens)),
      prefix_(prefix) {}

void PhraseNode::Render(std::string& out) const {
    out += QueryText::RenderPhrase(tokens_, prefix_);
}

// The three base arguments may be evaluated in any order, so each helper checks the children
// itself before using them.
BooleanNode::BooleanNode(std::vector<QueryNodePtr> children, bool isOr)
    : QueryNode(GroupDepth(children), GroupMaxPhraseTokens(children), GroupParserStack(children)),
      children_(std::move(children)), isOr_(isOr) {}

void BooleanNode::CollectColumns(NameSet& columns) const {
    for (const auto& child : children_)
        child->CollectColumns(columns);
}

void BooleanNode::Render(std::string& out) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (i > 0)
            out += isOr_ ? " OR " : " AND ";
        const auto& child = children_[i];
        if (child->IsPhrase()) {
            child->Render(out);
        } else {
            // FTS5 binds AND tighter than OR: without parentheses, a AND (b OR c) would be read as
            // (a AND b) OR c.
            out += '(';
            child->Render(out);
            out += ')';
        }
    }
}

ColumnNode::ColumnNode(std::string column, QueryNodePtr inner)
    : QueryNode(1 + CheckedInner(inner)->Depth(), CheckedInner(inner)->MaxPhraseTokens(),
                3 + CheckedInner(inner)->ParserStack()),
      column_(std::move(column)), inner_(std::move(inner)) {
    if (IsBlank(column_))
        throw ArgumentError("The column name cannot be blank.", "column");
}

void ColumnNode::CollectColumns(NameSet& columns) const {
    columns.insert(column_);
    inner_->CollectColumns(columns);
}

void ColumnNode::Render(std::string& out) const {
    out += SqliteIndexSchema::QuoteIdentifier(column_);
    // The parentheses make the filter cover the whole inner expression, not just its first phrase.
    out += " : (";
    inner_->Render(out);
    out += ')';
}

} // namespace Velmora::Search
