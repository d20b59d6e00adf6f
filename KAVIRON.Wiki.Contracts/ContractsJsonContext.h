#pragma once

#include "ContractsJsonError.h"

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/BookDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/ChangelogDto.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfManifest.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfUpdateRequest.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfUpdateResponse.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace KAVIRON::Wiki::Contracts {

enum class JsonValueKind { Text, Flag, Int32, Int64, Double, Decimal, Time, List, Map, Record };

struct JsonMemberInfo {
    std::string_view Name;
    /// The quoted, escaped name and its colon, made once and written as ready-made bytes.
    std::string EncodedName;
    std::type_index Type;
};

/// What the registry knows of one of its types.
struct JsonTypeInfo {
    std::type_index Type;
    JsonValueKind Kind;
    /// JSON null is a value of the type (an optional form or an absent text, list, map or record).
    bool Nullable;
    /// Records only: the record's name and its members in declared order, which is their JSON order.
    std::string_view RecordName;
    std::vector<JsonMemberInfo> Members;
    /// Lists: the element type; maps: the value type.
    std::optional<std::type_index> Element;
};

/// A record type that is read and written as a document of its own.
template <typename T> struct JsonDocumentType {
    const JsonTypeInfo* Info;
};

/// The one set of JSON rules for every record of the medicine library.
///
/// Writing is compact, every member in declared order and always present (absent values as null),
/// texts with the program's escaping. Reading is strict: no comments or trailing commas, numbers only
/// as JSON numbers (integers without fraction or exponent, 64-bit ids and decimals from their exact
/// text), flags only as true or false, nesting at most 64 levels. Member names match exactly;
/// undeclared members are skipped and a repeated member's last value wins. Members that the JSON does
/// not mention keep their defaults; JSON null makes a text, list, map or record absent, except where
/// the member is never absent and gets a fresh empty value instead.
class ContractsJsonContext {
public:
    ContractsJsonContext() = delete;

    static JsonDocumentType<Dto::ArticleDto> ArticleDto();
    static JsonDocumentType<Dto::BookDto> BookDto();
    static JsonDocumentType<Dto::ChangelogDto> ChangelogDto();
    static JsonDocumentType<Names::NameSet> NameSet();
    static JsonDocumentType<Regale::ShelfManifest> ShelfManifest();
    static JsonDocumentType<Regale::ShelfUpdateRequest> ShelfUpdateRequest();
    static JsonDocumentType<Regale::ShelfUpdateResponse> ShelfUpdateResponse();
    static JsonDocumentType<Settings::WikiCatalog> WikiCatalog();

    /// The metadata of a type of the registry, built on its first use; nothing for any other type.
    static const JsonTypeInfo* GetTypeInfo(std::type_index type);

    /// Throws ContractsJsonError on a double that is NaN or infinite and on text that is not valid
    /// UTF-8 (an unpaired surrogate).
    template <typename T> static std::string Write(JsonDocumentType<T> type, const T& value);
    /// The absent record.
    template <typename T> static std::string Write(JsonDocumentType<T>, std::nullopt_t) { return "null"; }

    /// The record from UTF-8 JSON text, or none for the literal null. Throws ContractsJsonError, and
    /// delivers nothing, on any failure.
    template <typename T> static std::optional<T> Read(JsonDocumentType<T> type, std::string_view json);
};

} // namespace KAVIRON::Wiki::Contracts
