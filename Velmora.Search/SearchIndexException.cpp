/*
 * Builds the message texts of the version and schema mismatch errors and passes them with the
 * database path to the shared base class, while the raw numbers and differences stay readable
 * through the accessors.
 */
#include "Velmora.Search/SearchIndexException.h"

namespace Velmora::Search {

// The path goes to the base class and not into the message, and the inner error stays null.
SearchIndexVersionException::SearchIndexVersionException(std::int32_t indexVersion,
                                                         std::int32_t supportedVersion,
                                                         std::optional<std::string> databasePath)
    : SearchIndexException("The search index has schema version " + std::to_string(indexVersion) +
                               ", but this version of Velmora.Search supports at most version " +
                               std::to_string(supportedVersion) +
                               ". Update Velmora.Search to read this index.",
                           std::move(databasePath)),
      indexVersion_(indexVersion), supportedVersion_(supportedVersion) {}

// The base class is initialised before the member, so BuildMessage reads the list before it is
// moved into differences_. Moving it any earlier would empty the message.
SearchIndexSchemaMismatchException::SearchIndexSchemaMismatchException(
    std::vector<std::string> differences, std::optional<std::string> databasePath, bool suggestRecreate)
    : SearchIndexException(BuildMessage(differences, suggestRecreate), std::move(databasePath)),
      differences_(std::move(differences)) {}

std::string SearchIndexSchemaMismatchException::BuildMessage(const std::vector<std::string>& differences,
                                                             bool suggestRecreate) {
    std::string message = "The existing search index does not match the configured schema: ";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        // The separator precedes each entry but the first, so the differences "a" and "b" end the
        // sentence as "a; b.".
        if (i > 0)
            message += "; ";
        message += differences[i];
    }
    message += ".";
    if (suggestRecreate)
        message += " Use IndexWriterBuilder.RecreateOnSchemaChange() to drop and rebuild the search tables.";
    return message;
}

} // namespace Velmora::Search
