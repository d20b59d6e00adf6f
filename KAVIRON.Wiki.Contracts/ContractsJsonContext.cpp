/*
 * Ties the library's record types to the JSON codec in two separate ways. A table keyed by
 * std::type_index answers lookups by run-time type, while the typed Write and Read go straight to
 * the codec and never consult that table. Reading runs in two stages, text to a JsonValue tree and
 * tree to record; writing appends to a single string. Failures of either stage leave as
 * ContractsJsonError with a path that starts at "$". The explicit instantiations at the end decide
 * which records callers can use as documents.
 */
#include "ContractsJsonContext.h"

#include "ContractsJsonCodec.h"

#include <KAVIRON.Wiki.Contracts/Dto/RecipeDto.h>
#include <KAVIRON.Wiki.Contracts/Settings/CatalogDefinitions.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationText.h>
#include <unordered_map>

namespace KAVIRON::Wiki::Contracts {
namespace {

using JsonCodec::InfoOf;

// Carries a list of types in its template arguments only, so an empty object such as Records{} is
// enough for AddTypes and AddLists to deduce the pack.
template <typename... T> struct Types {};

// Every record type of the registry.
using Records =
    Types<Dto::ArticleDto, Dto::BookDto, Dto::BookEntryDto, Dto::RecipeDto, Dto::RecipeVariantDto,
          Dto::IngredientDto, Dto::PackageSizeDto, Dto::ChangelogDto, Dto::ChangelogEntryDto,
          Regale::ShelfManifest, Regale::ShelfManifestBook, Regale::ShelfUpdateRequest,
          Regale::ShelfInstalledRelease, Regale::ShelfUpdateResponse, Regale::ShelfUpdateRelease,
          Settings::WikiCatalog, Settings::LanguageDefinition, Settings::NameSystemDefinition,
          Settings::ArticleKindDefinition, Settings::SectionDefinition, Settings::BookGroupDefinition,
          Settings::DisplayProfile, Settings::NameTemplates, Settings::NameSourceTitle, Names::NameSet,
          Names::NameSource, Names::NameGroup, Names::NameGroupPart, Translations::TranslationText>;

// The record types that occur as list elements.
using ListedRecords =
    Types<Dto::BookEntryDto, Dto::ChangelogEntryDto, Dto::IngredientDto, Dto::RecipeVariantDto,
          Regale::ShelfInstalledRelease, Regale::ShelfManifestBook, Regale::ShelfUpdateRelease,
          Names::NameGroup, Names::NameGroupPart, Names::NameSource, Settings::ArticleKindDefinition,
          Settings::BookGroupDefinition, Settings::DisplayProfile, Settings::LanguageDefinition,
          Settings::NameSourceTitle, Settings::NameSystemDefinition, Settings::SectionDefinition>;

using TextList = std::vector<std::optional<std::string>>;

// Lists of ids and texts, the maps, and the plain value kinds.
using OtherTypes = Types<std::vector<std::int64_t>, TextList, TextMap<std::optional<std::string>>,
                         TextMap<std::optional<TextList>>, TextMap<std::optional<Settings::NameTemplates>>,
                         TextMap<std::optional<Translations::TranslationText>>, std::string, bool,
                         std::int32_t, std::int64_t, Velmora::Core::Dezimal, DateTime>;

using TypeTable = std::unordered_map<std::type_index, const JsonTypeInfo& (*)()>;

// Each type with its optional form: the form in which a member may be absent.
template <typename T> void AddWithOptional(TypeTable& table) {
    // Stores the address of InfoOf<T> without calling it, so filling the table builds no metadata.
    // A type that is listed twice does no harm, because emplace leaves the first entry in place.
    table.emplace(typeid(T), &InfoOf<T>);
    table.emplace(typeid(std::optional<T>), &InfoOf<std::optional<T>>);
}

// The fold over the comma operator registers the types one after another; the unnamed second
// parameter exists for deduction alone.
template <typename... T> void AddTypes(TypeTable& table, Types<T...>) {
    (AddWithOptional<T>(table), ...);
}

// List elements are registered in their optional form, since a list may hold null. For
// IngredientDto the keys are std::vector<std::optional<IngredientDto>> and the optional of that
// vector; a plain std::vector<IngredientDto> is not found.
template <typename... T> void AddLists(TypeTable& table, Types<T...>) {
    (AddWithOptional<std::vector<std::optional<T>>>(table), ...);
}

// Built on first use; the metadata of each type only when that type is asked for.
const TypeTable& KnownTypes() {
    // C++ initialises a local static once, even when several threads arrive together, and a static
    // initialiser elsewhere that calls in early still finds a complete table.
    static const TypeTable table = [] {
        TypeTable t;
        AddTypes(t, Records{});
        AddLists(t, ListedRecords{});
        AddTypes(t, OtherTypes{});
        // A double has no optional form.
        t.emplace(typeid(double), &InfoOf<double>);
        return t;
    }();
    return table;
}

// The values go by position and so depend on the order in JsonReadOptions. 64 is the nesting limit
// that the class promises.
const Velmora::Core::JsonReadOptions ReadingRules{64, false, false};

} // namespace

// The handle's template argument is what selects the instantiation of Write and Read. Unlike the
// table, which keeps only the function's address, asking for a handle calls InfoOf at once.
JsonDocumentType<Dto::ArticleDto> ContractsJsonContext::ArticleDto() {
    return {&InfoOf<Dto::ArticleDto>()};
}
JsonDocumentType<Dto::BookDto> ContractsJsonContext::BookDto() {
    return {&InfoOf<Dto::BookDto>()};
}
JsonDocumentType<Dto::ChangelogDto> ContractsJsonContext::ChangelogDto() {
    return {&InfoOf<Dto::ChangelogDto>()};
}
JsonDocumentType<Names::NameSet> ContractsJsonContext::NameSet() {
    return {&InfoOf<Names::NameSet>()};
}
JsonDocumentType<Regale::ShelfManifest> ContractsJsonContext::ShelfManifest() {
    return {&InfoOf<Regale::ShelfManifest>()};
}
JsonDocumentType<Regale::ShelfUpdateRequest> ContractsJsonContext::ShelfUpdateRequest() {
    return {&InfoOf<Regale::ShelfUpdateRequest>()};
}
JsonDocumentType<Regale::ShelfUpdateResponse> ContractsJsonContext::ShelfUpdateResponse() {
    return {&InfoOf<Regale::ShelfUpdateResponse>()};
}
JsonDocumentType<Settings::WikiCatalog> ContractsJsonContext::WikiCatalog() {
    return {&InfoOf<Settings::WikiCatalog>()};
}

const JsonTypeInfo* ContractsJsonContext::GetTypeInfo(std::type_index type) {
    const auto& table = KnownTypes();
    // The match is on the exact type: std::optional<bool> is found, while std::optional<double>
    // gives null because only the plain double was entered. InfoOf runs only on a hit, through the
    // stored pointer.
    const auto found = table.find(type);
    return found == table.end() ? nullptr : &found->second();
}

// The handle is unnamed because only its type matters: T is deduced from both arguments, so a
// handle and a value of different records do not compile together.
template <typename T> std::string ContractsJsonContext::Write(JsonDocumentType<T>, const T& value) {
    std::string out;
    try {
        JsonCodec::WriteValue(out, value);
    } catch (const JsonCodec::Failure& failure) {
        // The codec's path is relative to the document, so the root sign is put in front:
        // ".Entries[2].DokumentId" becomes "$.Entries[2].DokumentId". Text already written to out
        // is dropped with the exception.
        throw ContractsJsonError(failure.description, "$" + failure.path);
    }
    return out;
}

template <typename T>
std::optional<T> ContractsJsonContext::Read(JsonDocumentType<T>, std::string_view json) {
    // Declared outside the try block because the second stage still needs the tree after parsing
    // has succeeded.
    Velmora::Core::JsonValue document;
    try {
        document = Velmora::Core::ReadJson(json, ReadingRules);
    } catch (const Velmora::Core::JsonReadError& error) {
        // While the text is being parsed there is no record member to point to, so the path is the
        // root and any detail is in the reader's own message.
        throw ContractsJsonError(error.what(), "$");
    }
    // Must come before the codec: a null document means no record at all, not a record full of
    // defaults.
    if (document.IsNull())
        return std::nullopt;
    try {
        // Value initialisation supplies the defaults that members missing from the JSON keep, such
        // as an empty Id and Version 0 in ArticleDto. The record stays local until it is complete,
        // so a failure halfway hands nothing to the caller.
        T value{};
        JsonCodec::ReadValue(document, value);
        return value;
    } catch (const JsonCodec::Failure& failure) {
        throw ContractsJsonError(failure.description, "$" + failure.path);
    }
}

// The bodies of Write and Read are visible in this file alone, so every document type needs its
// instantiations here. A new type that has a handle function but no line in these lists compiles
// at the caller and then fails to link.
template std::string ContractsJsonContext::Write(JsonDocumentType<Dto::ArticleDto>, const Dto::ArticleDto&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Dto::BookDto>, const Dto::BookDto&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Dto::ChangelogDto>,
                                                 const Dto::ChangelogDto&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Names::NameSet>, const Names::NameSet&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Regale::ShelfManifest>,
                                                 const Regale::ShelfManifest&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Regale::ShelfUpdateRequest>,
                                                 const Regale::ShelfUpdateRequest&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Regale::ShelfUpdateResponse>,
                                                 const Regale::ShelfUpdateResponse&);
template std::string ContractsJsonContext::Write(JsonDocumentType<Settings::WikiCatalog>,
                                                 const Settings::WikiCatalog&);

// Nothing in the JSON text names the record, so T comes from the handle alone. Keep this list in
// step with the one for Write, or a type can be written but not read back.
template std::optional<Dto::ArticleDto> ContractsJsonContext::Read(JsonDocumentType<Dto::ArticleDto>,
                                                                   std::string_view);
template std::optional<Dto::BookDto> ContractsJsonContext::Read(JsonDocumentType<Dto::BookDto>,
                                                                std::string_view);
template std::optional<Dto::ChangelogDto> ContractsJsonContext::Read(JsonDocumentType<Dto::ChangelogDto>,
                                                                     std::string_view);
template std::optional<Names::NameSet> ContractsJsonContext::Read(JsonDocumentType<Names::NameSet>,
                                                                  std::string_view);
template std::optional<Regale::ShelfManifest>
    ContractsJsonContext::Read(JsonDocumentType<Regale::ShelfManifest>, std::string_view);
template std::optional<Regale::ShelfUpdateRequest>
    ContractsJsonContext::Read(JsonDocumentType<Regale::ShelfUpdateRequest>, std::string_view);
template std::optional<Regale::ShelfUpdateResponse>
    ContractsJsonContext::Read(JsonDocumentType<Regale::ShelfUpdateResponse>, std::string_view);
template std::optional<Settings::WikiCatalog>
    ContractsJsonContext::Read(JsonDocumentType<Settings::WikiCatalog>, std::string_view);

} // namespace KAVIRON::Wiki::Contracts
