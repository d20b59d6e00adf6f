#include "Velmora.Search/SearchBuilder.h"

#include "Velmora.Search/QueryText.h"
#include "Velmora.Search/SearchEngine.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/UsageErrors.h"

namespace Velmora::Search {

SearchBuilder::SearchBuilder(std::shared_ptr<SearchEngine> engine, std::shared_ptr<const ReaderSchema> schema)
    : engine_(std::move(engine)), schema_(std::move(schema)) {}

std::string SearchBuilder::ResolveField(std::string_view fieldName) const {
    const std::string name = SqliteIndexSchema::ValidateFieldName(fieldName);
    auto column = schema_->ResolveColumn(name);
    if (!column)
        throw InvalidOperation("Field '" + name + "' is not configured as searchable.");
    return std::move(*column);
}

SearchBuilder& SearchBuilder::Match(std::string_view term) {
    const auto terms = QueryText::TokenizeTerms(term, schema_->CjkSeparation);
    QueryNodePtr clause;
    if (terms.size() == 1) {
        clause = std::make_shared<PhraseNode>(terms.front().Tokens, true);
    } else if (!terms.empty()) {
        std::vector<QueryNodePtr> phrases;
        phrases.reserve(terms.size());
        for (const auto& t : terms)
            phrases.push_back(std::make_shared<PhraseNode>(t.Tokens, true));
        clause = std::make_shared<BooleanNode>(std::move(phrases), false);
    }
    return Add(std::move(clause));
}

SearchBuilder& SearchBuilder::InField(std::string_view fieldName) {
    pendingField_ = ResolveField(fieldName);
    return *this;
}

SearchBuilder& SearchBuilder::Or() {
    pendingOr_ = true;
    return *this;
}

SearchBuilder& SearchBuilder::And(const std::function<void(SearchBuilder&)>& nestedQuery) {
    if (!nestedQuery)
        throw ArgumentError("A callback that builds the nested query is required.", "nestedQuery");
    SearchBuilder nested(engine_, schema_);
    nestedQuery(nested);
    return Add(nested.root_);
}

SearchBuilder& SearchBuilder::Take(std::int32_t count) {
    take_ = count;
    return *this;
}

SearchBuilder& SearchBuilder::Skip(std::int32_t count) {
    skip_ = count;
    return *this;
}

SearchBuilder& SearchBuilder::MinScore(float score) {
    minScore_ = score;
    return *this;
}

SearchBuilder& SearchBuilder::WithSnippets(std::optional<std::vector<std::string>> fields,
                                           std::int32_t tokens) {
    // The engine makes a snippet per named column; a name the index does not know has no column, so it
    // is refused here as InField refuses it.
    if (fields)
        for (auto& field : *fields)
            field = ResolveField(field);
    snippets_ = true;
    snippetFields_ = std::move(fields);
    snippetTokens_ = tokens;
    return *this;
}

SearchBuilder& SearchBuilder::Add(QueryNodePtr node) {
    auto field = std::move(pendingField_);
    const bool isOr = pendingOr_;
    pendingField_.reset();
    pendingOr_ = false;
    if (!node)
        return *this;
    QueryNodePtr clause =
        field ? std::make_shared<ColumnNode>(std::move(*field), std::move(node)) : std::move(node);
    QueryNodePtr combined = root_ ? QueryNode::Combine(root_, clause, isOr) : clause;
    if (!combined->IsPhrase() && combined->Depth() > MaxDepth)
        throw InvalidOperation("The query is nested too deeply (more than " + std::to_string(MaxDepth) +
                               " levels).");
    if (combined->ParserStack() + 1 > MaxParserStack)
        throw InvalidOperation(
            "The query is nested too deeply (more than 30 nested groups or field filters).");
    root_ = std::move(combined);
    return *this;
}

std::optional<QueryPlan> SearchBuilder::CreatePlan() const {
    if (!root_)
        return std::nullopt;
    QueryPlan plan;
    plan.Schema = schema_;
    plan.MatchExpression = root_->ToString();
    root_->CollectColumns(plan.FilterColumns);
    plan.Skip = skip_;
    plan.Take = take_;
    plan.MinScore = minScore_;
    plan.Snippets = snippets_;
    plan.SnippetFields = snippetFields_;
    plan.SnippetTokens = snippetTokens_;
    plan.MaxPhraseTokens = root_->MaxPhraseTokens();
    return plan;
}

std::vector<SearchResult> SearchBuilder::Run(std::stop_token stop) const {
    auto plan = CreatePlan();
    if (stop.stop_requested())
        throw OperationCanceled();
    if (!plan)
        return {};
    return engine_->Execute(*plan, std::move(stop));
}

} // namespace Velmora::Search
