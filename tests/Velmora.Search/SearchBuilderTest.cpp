/*
 * Checks how builder calls turn into the FTS5 match expression and the other settings of a query
 * plan. A fixture writes an index with three searchable fields and no documents, opens an engine
 * on it, and the tests then drive a builder and read what CreatePlan returns. Few of them run a
 * query, and those only to show that FTS5 parses the expression. The last test builds query nodes
 * by hand and needs no index file.
 */
#include "SearchFiles.h"

#include <Velmora.Search/SearchIndexException.h>
#include <Velmora.Search/UsageErrors.h>

using namespace Velmora::Search;
using namespace IndexFiles;
using namespace SearchFiles;

namespace {

// Members are built in declaration order, so folder_ exists before path_ is taken from it. They
// are destroyed in reverse, so the fixture gives up its engine before the folder goes.
class Builder : public ::testing::Test {
protected:
    Builder() : path_(folder_.File("search.db")) {
        auto writer = Builders::IndexWriterBuilder()
                          .WithDatabaseFile(path_)
                          .WithField("names")
                          .WithField("text")
                          .WithField("title")
                          .Build();
        // The writer is finished before the engine opens the same file. No document is added,
        // because the tests look at expressions and not at hits.
        writer->Dispose();
        engine_ = OpenEngine(path_);
    }

    std::string Expression(const std::function<void(SearchBuilder&)>& build) {
        auto builder = engine_->Find();
        build(builder);
        const auto plan = builder.CreatePlan();
        return plan ? plan->MatchExpression : "<none>";
    }

    TempFolder folder_;
    std::string path_;
    std::shared_ptr<SearchEngine> engine_;
};

} // namespace

// White space separates phrases joined by AND, while tokens within one word share a phrase: "a b
// c" gives three phrases, "a-b" gives the single phrase "a b".
TEST_F(Builder, ClausesRenderAsQuotedPrefixPhrasesInFlatGroups) {
    using Build = std::function<void(SearchBuilder&)>;
    // Or() applies to the next clause only. In Match("a").Or().Match("b").Match("c") the first two
    // form an OR group, and c is joined to it with AND, hence the parentheses.
    const std::pair<Build, std::string> cases[] = {
        {[](auto& b) { b.Match("a b c"); }, "\"a\"* AND \"b\"* AND \"c\"*"},
        {[](auto& b) { b.Match("a-b"); }, "\"a b\"*"},
        {[](auto& b) { b.Match("a").Or().Match("b").Match("c"); }, "(\"a\"* OR \"b\"*) AND \"c\"*"},
        {[](auto& b) { b.Match("a").Or().Match("b").Or().Match("c"); }, "\"a\"* OR \"b\"* OR \"c\"*"},
        {[](auto& b) { b.Match("a").Match("b c"); }, "\"a\"* AND \"b\"* AND \"c\"*"},
        {[](auto& b) { b.InField("names").Match("a b"); }, "\"names\" : (\"a\"* AND \"b\"*)"},
        {[](auto& b) { b.InField("NAMES").Match("a"); }, "\"names\" : (\"a\"*)"},
        {[](auto& b) {
             b.Match("x").And([](auto& n) { n.InField("names").Match("a").Or().InField("text").Match("a"); });
         },
         "\"x\"* AND ((\"names\" : (\"a\"*)) OR (\"text\" : (\"a\"*)))"},
        // Text without tokens adds nothing and drops the pending field.
        {[](auto& b) { b.InField("names").Match("...").Match("a"); }, "\"a\"*"},
        {[](auto& b) { b.Match("  "); }, "<none>"},
        // A nested query that adds nothing consumes a pending OR.
        {[](auto& b) { b.Match("a").Or().And([](auto&) {}).Match("b"); }, "\"a\"* AND \"b\"*"},
        // Syntax in user text stays literal.
        {[](auto& b) { b.Match("NEAR(x y) OR title:z \"q\"*"); },
         "\"NEAR x\"* AND \"y\"* AND \"OR\"* AND \"title z\"* AND \"q\"*"},
    };
    for (const auto& [build, expected] : cases)
        EXPECT_EQ(Expression(build), expected);
}

TEST_F(Builder, FieldNamesMustBeSearchableColumnsOfTheIndex) {
    auto builder = engine_->Find();
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { builder.InField("missing"); }),
              "Field 'missing' is not configured as searchable.");
    // These names are blank, hold expression syntax or a hyphen, start with a digit, or are broken
    // UTF-8. They are argument errors, while a well-formed but unknown name such as "missing" is
    // an invalid operation.
    for (const std::string name : {"", "  ", "names\" : x", "na-mes", "1names", "names\xff", "\xc3"}) {
        try {
            builder.InField(name);
            ADD_FAILURE() << name;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "fieldName") << name;
        }
    }
    EXPECT_EQ(MessageOf<ArgumentError>([&] { builder.And(nullptr); }),
              "A callback that builds the nested query is required.");
    // A snippet field the index does not know is refused the same way, and nothing changes.
    EXPECT_EQ(MessageOf<InvalidOperation>([&] {
                  builder.WithSnippets(std::vector<std::string>{"names", "nope"});
              }),
              "Field 'nope' is not configured as searchable.");
    builder.Match("a");
    EXPECT_FALSE(builder.CreatePlan()->Snippets);
    // The plan holds the column name as the index spells it, so "NAMES" comes back as "names".
    builder.WithSnippets(std::vector<std::string>{"NAMES"}, 5);
    const auto plan = builder.CreatePlan();
    EXPECT_TRUE(plan->Snippets);
    EXPECT_EQ(plan->SnippetFields, std::vector<std::string>{"names"});
    EXPECT_EQ(plan->SnippetTokens, 5);
}

TEST_F(Builder, NestingIsRefusedBeforeFts5SeesIt) {
    // Thirty field filters nested in one another are accepted; the thirty-first is not.
    std::function<void(SearchBuilder&, int)> nest = [&](SearchBuilder& b, int level) {
        // Each level adds one field filter around the next level, so nest(b, 30) makes exactly
        // thirty filters with the word "a" in the innermost.
        b.InField("names");
        if (level == 1)
            b.Match("a");
        else
            b.And([&](SearchBuilder& inner) { nest(inner, level - 1); });
    };
    auto thirty = engine_->Find();
    nest(thirty, 30);
    // What the builder accepts, FTS5's parser takes.
    EXPECT_NO_THROW(thirty.Run());
    auto thirtyOne = engine_->Find();
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { nest(thirtyOne, 31); }),
              "The query is nested too deeply (more than 30 nested groups or field filters).");
    // The exception leaves through every nested callback, so the outermost builder never receives
    // a clause and has no plan.
    EXPECT_FALSE(thirtyOne.CreatePlan());

    // Alternating operators deepen the tree by one level per clause; the 66th clause would be level 65.
    auto chain = engine_->Find();
    chain.Match("c0");
    // Odd clauses are joined with OR and even ones with AND, so each wraps the tree once more: c0
    // OR c1 is level 1, AND c2 is level 2, and c64 reaches level 64, the last one accepted.
    for (int i = 1; i < 65; ++i) {
        if (i % 2 == 1)
            chain.Or();
        chain.Match("c" + std::to_string(i));
    }
    EXPECT_NO_THROW(chain.Run());
    const auto before = chain.CreatePlan()->MatchExpression;
    // c64 was joined with AND, so without this OR the next clause would join the same flat group
    // and not deepen the tree.
    chain.Or();
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { chain.Match("c65"); }),
              "The query is nested too deeply (more than 64 levels).");
    EXPECT_EQ(chain.CreatePlan()->MatchExpression, before);
}

TEST_F(Builder, AFailingNestedQueryKeepsTheRootAndThePendingFieldAndOr) {
    auto builder = engine_->Find();
    // Both a field and an OR are pending when the nested query fails. The later Match("b") must
    // still use them, which the expected expression shows.
    builder.Match("a").InField("names").Or();
    EXPECT_THROW(builder.And([](SearchBuilder& nested) { nested.InField("missing"); }), InvalidOperation);
    builder.Match("b");
    EXPECT_EQ(builder.CreatePlan()->MatchExpression, "\"a\"* OR (\"names\" : (\"b\"*))");
}

TEST_F(Builder, PlanCollectsFilterColumnsAndTheLongestPhraseAndCopiesSettings) {
    auto builder = engine_->Find();
    // "x-y-z" is one phrase of three tokens and "q" a phrase of one, so the longest phrase has 3.
    // The nested filters on "TEXT" and "Names" add columns in the spelling of the index, with
    // "names" counted once.
    builder.InField("names")
        .Match("x-y-z q")
        .And(
            [](SearchBuilder& nested) { nested.InField("TEXT").Match("a").Or().InField("Names").Match("b"); })
        .Take(7)
        .Skip(3)
        .MinScore(0.5f)
        .WithSnippets();
    const auto plan = builder.CreatePlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->FilterColumns, (NameSet{"names", "text"}));
    EXPECT_EQ(plan->MaxPhraseTokens, 3);
    EXPECT_EQ(plan->Take, 7);
    EXPECT_EQ(plan->Skip, 3);
    EXPECT_EQ(plan->MinScore, 0.5f);
    EXPECT_TRUE(plan->Snippets);
    // WithSnippets without arguments leaves the field list unset and uses the default of 12
    // tokens.
    EXPECT_FALSE(plan->SnippetFields);
    EXPECT_EQ(plan->SnippetTokens, 12);
    EXPECT_EQ(plan->Schema, engine_->CurrentSchema());

    // A plan is a copy: later builder calls do not change it.
    builder.Take(1).WithSnippets(std::vector<std::string>{"title"});
    EXPECT_EQ(plan->Take, 7);
    EXPECT_FALSE(plan->SnippetFields);

    auto fresh = engine_->Find();
    EXPECT_FALSE(fresh.CreatePlan());
    fresh.Match("a");
    // Ten hits is the page size when Take is not called.
    EXPECT_EQ(fresh.CreatePlan()->Take, 10);
    EXPECT_EQ(fresh.CreatePlan()->MaxPhraseTokens, 1);
}

// The parser stack need is traced upwards: a phrase takes 2, as second child of the group it takes
// 2 more for the operator and makes 4, and the column filter adds 3 and makes 7.
TEST(QueryNode, NumbersOfTheNodeKinds) {
    const auto phrase = std::make_shared<PhraseNode>(std::vector<std::string>{"a", "b", "c"}, false);
    const auto one = std::make_shared<PhraseNode>(std::vector<std::string>{"d"}, true);
    EXPECT_EQ(phrase->Depth(), 0);
    EXPECT_EQ(phrase->ParserStack(), 2);
    const auto group = std::make_shared<BooleanNode>(std::vector<QueryNodePtr>{phrase, one}, true);
    EXPECT_EQ(group->Depth(), 1);
    EXPECT_EQ(group->ParserStack(), 4);
    EXPECT_EQ(group->MaxPhraseTokens(), 3);
    const auto column = std::make_shared<ColumnNode>("co\"l", group);
    EXPECT_EQ(column->Depth(), 2);
    EXPECT_EQ(column->ParserStack(), 7);
    EXPECT_EQ(column->ToString(), "\"co\"\"l\" : (\"a b c\" OR \"d\"*)");
    const auto outer = std::make_shared<BooleanNode>(std::vector<QueryNodePtr>{one, column}, false);
    // The second child is parenthesised (1) and follows an operator (2).
    EXPECT_EQ(outer->ParserStack(), 10);
    EXPECT_EQ(outer->ToString(), "\"d\"* AND (\"co\"\"l\" : (\"a b c\" OR \"d\"*))");

    // Combining keeps one flat group per operator.
    const auto orGroup = QueryNode::Combine(QueryNode::Combine(phrase, one, true), phrase, true);
    EXPECT_EQ(dynamic_cast<const BooleanNode&>(*orGroup).Children().size(), 3u);
    const auto mixed = QueryNode::Combine(orGroup, one, false);
    EXPECT_EQ(dynamic_cast<const BooleanNode&>(*mixed).Children().size(), 2u);

    // Nodes refuse to exist without content: no tokens, no children, a null child or a blank
    // column name would render as an expression that FTS5 cannot parse.
    EXPECT_THROW(PhraseNode({}, false), ArgumentError);
    EXPECT_THROW(BooleanNode({}, false), ArgumentError);
    EXPECT_THROW(BooleanNode({nullptr}, false), ArgumentError);
    EXPECT_THROW(ColumnNode("c", nullptr), ArgumentError);
    EXPECT_THROW(ColumnNode(" ", one), ArgumentError);
}
