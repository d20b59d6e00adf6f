#pragma once

#include "Velmora.Search/UsageErrors.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Search {

/// A problem with an index file, its metadata or its schema. Carries the file's path and, where
/// another failure caused it, that failure as inner error.
class SearchIndexException : public InvalidOperation {
public:
    SearchIndexException(const std::string& message, std::optional<std::string> databasePath,
                         std::exception_ptr inner = nullptr)
        : InvalidOperation(message), databasePath_(std::move(databasePath)), inner_(std::move(inner)) {}

    const std::optional<std::string>& DatabasePath() const { return databasePath_; }
    const std::exception_ptr& Inner() const { return inner_; }

private:
    std::optional<std::string> databasePath_;
    std::exception_ptr inner_;
};

/// The index was written by a newer library than this one reads.
class SearchIndexVersionException : public SearchIndexException {
public:
    SearchIndexVersionException(std::int32_t indexVersion, std::int32_t supportedVersion,
                                std::optional<std::string> databasePath);

    std::int32_t IndexVersion() const { return indexVersion_; }
    std::int32_t SupportedVersion() const { return supportedVersion_; }

private:
    std::int32_t indexVersion_;
    std::int32_t supportedVersion_;
};

/// The existing index does not match the configuration.
class SearchIndexSchemaMismatchException : public SearchIndexException {
public:
    SearchIndexSchemaMismatchException(std::vector<std::string> differences,
                                       std::optional<std::string> databasePath, bool suggestRecreate);

    static std::string BuildMessage(const std::vector<std::string>& differences, bool suggestRecreate);

    const std::vector<std::string>& Differences() const { return differences_; }

private:
    std::vector<std::string> differences_;
};

/// The file, its metadata or its tables cannot be read as an index.
class SearchIndexFormatException : public SearchIndexException {
public:
    using SearchIndexException::SearchIndexException;
};

/// The index's schema changed between building a query and running it.
class SearchIndexSchemaChangedException : public SearchIndexException {
public:
    using SearchIndexException::SearchIndexException;
};

} // namespace Velmora::Search
