/*
 * Checks the errors for a search index that cannot be used: the message texts, the values the
 * errors carry and the base types a caller can catch them by. The exceptions are constructed
 * directly, so no index file is needed.
 */
#include <Velmora.Search/SearchIndexException.h>
#include <gtest/gtest.h>

using namespace Velmora::Search;

TEST(SearchIndexException, VersionErrorNamesBothVersions) {
    const SearchIndexVersionException error(3, 2, "/x/search.db");
    EXPECT_STREQ(error.what(),
                 "The search index has schema version 3, but this version of Velmora.Search supports "
                 "at most version 2. Update Velmora.Search to read this index.");
    EXPECT_EQ(error.IndexVersion(), 3);
    EXPECT_EQ(error.SupportedVersion(), 2);
    EXPECT_EQ(error.DatabasePath(), "/x/search.db");
    EXPECT_EQ(error.Inner(), nullptr);
}

// Differences are joined with "; " and closed by a full stop, so a and b give "a; b.", and an
// empty list leaves just the full stop after the introduction. The hint brings its own leading
// space.
TEST(SearchIndexException, MismatchMessageJoinsDifferencesAndAddsTheHintOnlyWhenAsked) {
    const std::string hint =
        " Use IndexWriterBuilder.RecreateOnSchemaChange() to drop and rebuild the search tables.";
    const std::string start = "The existing search index does not match the configured schema: ";
    EXPECT_EQ(SearchIndexSchemaMismatchException::BuildMessage({}, false), start + ".");
    EXPECT_EQ(SearchIndexSchemaMismatchException::BuildMessage({}, true), start + "." + hint);
    EXPECT_EQ(SearchIndexSchemaMismatchException::BuildMessage({"a", "b"}, false), start + "a; b.");

    const SearchIndexSchemaMismatchException error({"a", "b"}, "p", true);
    EXPECT_EQ(error.what(), start + "a; b." + hint);
    EXPECT_EQ(error.Differences(), (std::vector<std::string>{"a", "b"}));
}

TEST(SearchIndexException, EveryIndexErrorIsAnInvalidOperation) {
    const auto inner = std::make_exception_ptr(std::runtime_error("cause"));
    try {
        throw SearchIndexFormatException("broken", "p", inner);
    } catch (const InvalidOperation& error) {
        EXPECT_STREQ(error.what(), "broken");
        // The error is caught by its base type, so the cast shows that the path and the cause are
        // still reachable from there.
        const auto* index = dynamic_cast<const SearchIndexException*>(&error);
        ASSERT_NE(index, nullptr);
        // Equal exception pointers mean the very same exception object, not just an equal message.
        EXPECT_EQ(index->Inner(), inner);
        EXPECT_EQ(index->DatabasePath(), "p");
    }
    EXPECT_THROW(throw SearchIndexSchemaChangedException("changed", std::nullopt), InvalidOperation);
    EXPECT_THROW(throw SearchIndexVersionException(3, 2, std::nullopt), SearchIndexException);
}
