/*
 * Loads an index's settings from key/value text rows into a validated IndexMeta and saves them
 * back. Read gathers the rows in a MetaRows, checks the schema version first and then lets
 * Interpret turn the texts into options and field lists. The parse helpers signal bad text with
 * MetaValueError, which Read turns into a SearchIndexFormatException carrying the database path.
 * Write deletes the rows it owns before inserting new ones, so it needs the caller's transaction
 * to make the exchange all or nothing. The key names and JSON member names must stay the same on
 * both sides.
 */
#include "Velmora.Search/IndexMeta.h"

#include "Velmora.Core/JsonReader.h"
#include "Velmora.Core/JsonWriter.h"
#include "Velmora.Core/Text.h"
#include "Velmora.Search/SearchIndexException.h"
#include "Velmora.Search/SqliteCatalog.h"
#include "Velmora.Search/SqliteError.h"
#include "Velmora.Search/SqliteIndexSchema.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Velmora::Search {

namespace {

// The library's own version; anything from a "+" on is build metadata and is not written.
constexpr std::string_view LibraryVersion = "1.0.0";

constexpr std::string_view DocTypePrefix = "doctype.";
/// A stored value that does not read as what its key needs.
class MetaValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The quoted table name, ready to be spliced into SQL, where a table name cannot be a bound
// parameter.
std::string Meta() {
    return SqliteIndexSchema::QuoteIdentifier(SqliteIndexSchema::MetaTable);
}

// Empty text is refused here, since the loop alone would let it pass as digits.
bool IsDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

/// Decimal digits only: no sign, no blanks, no group separators.
std::optional<std::int32_t> TryParseDigits(std::string_view text) {
    // from_chars would accept a leading minus, so the digit check has to come first. Leading zeros
    // are fine: "007" gives 7.
    if (!IsDigits(text))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits alone the failure left is overflow: "2147483648" is one above the largest int32
    // and gives nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Checks the digits itself before calling TryParseDigits, so that the two failures get their own
// messages: "12a" is a format error, "2147483648" a range error.
std::int32_t ParseNumber(std::string_view text) {
    if (!IsDigits(text))
        throw MetaValueError("The input string '" + std::string(text) + "' was not in a correct format.");
    const auto value = TryParseDigits(text);
    if (!value)
        throw MetaValueError("Value '" + std::string(text) +
                             "' was either too large or too small for an Int32.");
    return *value;
}

// Accepts the two words in any letter case with blanks around them, so " TRUE " is true. Numbers
// such as "1" are refused.
bool ParseBoolean(std::string_view text) {
    const auto trimmed = Core::Text::Trim(text);
    if (NamesEqual(trimmed, "true"))
        return true;
    if (NamesEqual(trimmed, "false"))
        return false;
    throw MetaValueError("String '" + std::string(text) + "' was not recognized as a valid Boolean.");
}

// Reads what IndexOptions::Prefix writes. For "2 3" the pieces are [0,1) and [2,3), giving 2 and
// 3; start then becomes 4, past the size of 3, and the loop ends. Range, order and repeats are
// left to the IndexOptions constructor.
std::vector<std::int32_t> ParsePrefix(std::string_view text) {
    std::vector<std::int32_t> lengths;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        // Empty pieces are skipped, so repeated blanks do no harm and an empty text gives an empty
        // list.
        if (end > start)
            lengths.push_back(ParseNumber(text.substr(start, end - start)));
        start = end + 1;
    }
    return lengths;
}

// Compares without regard to case and runs through to the end on purpose: of repeated members the
// last one wins. The pointer refers into `object` and is valid as long as that is unchanged.
const Core::JsonValue* Member(const Core::JsonValue& object, std::string_view name) {
    const Core::JsonValue* found = nullptr;
    for (const auto& [memberName, value] : object.members)
        if (NamesEqual(memberName, name))
            found = &value;
    return found;
}

float ParseWeight(const Core::JsonValue& value) {
    if (!value.IsNumber() && !value.IsString())
        throw MetaValueError("The JSON value of 'weight' is not a number.");
    // Holds the number's text for both kinds of value, so 2.5 and "2.5" take the same path below.
    const std::string& text = value.text;
    // A number written as a JSON string must still be a plain JSON number: no blanks, no named values.
    const bool plain = !text.empty() && (text.front() == '-' || (text.front() >= '0' && text.front() <= '9'));
    float weight = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), weight);
    // The end check refuses trailing text such as "2.5x". The check of the first character is
    // needed because from_chars would also read words such as "inf" and "nan".
    if (!plain || end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        throw MetaValueError("The JSON value '" + text + "' of 'weight' is not a number.");
    // A number beyond what a float can hold is not an error here: "1e999" becomes infinity, which
    // ParseDocumentType then replaces by 1.
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<float>::infinity();
    return weight;
}

// Turns one "doctype." value into its field list, keeping the array's order, which is the column
// order of the full-text table. A null root and a missing or null "fields" give an empty list; any
// other wrong shape throws.
std::vector<FieldConfig> ParseDocumentType(std::string_view json) {
    const auto root = Core::ReadJson(json);
    std::vector<FieldConfig> fields;
    if (root.IsNull())
        return fields;
    if (!root.IsObject())
        throw MetaValueError("The document type JSON is not an object.");
    const auto* list = Member(root, "fields");
    if (list == nullptr || list->IsNull())
        return fields;
    if (!list->IsArray())
        throw MetaValueError("The JSON value of 'fields' is not an array.");
    for (const auto& element : list->elements) {
        if (!element.IsObject())
            throw MetaValueError("An entry of 'fields' is not an object.");
        const auto* name = Member(element, "name");
        if (name != nullptr && !name->IsNull() && !name->IsString())
            throw MetaValueError("The JSON value of 'name' is not a string.");
        const auto* weightValue = Member(element, "weight");
        // Parsed before the name is looked at, so a malformed weight fails the read even in an
        // entry that is skipped for its blank name. An absent weight counts as 1, while an
        // explicit null throws.
        const float weight = weightValue == nullptr ? 1.0f : ParseWeight(*weightValue);
        if (name == nullptr || name->IsNull() || IsBlank(name->text))
            continue;
        // Unusable weights fall back to 1 instead of failing the read: -2 and infinity become 1,
        // but 0 is kept.
        const float kept = std::isfinite(weight) && weight >= 0 ? weight : 1.0f;
        // The JSON carries name and weight alone, so both flags are set to true for a field read
        // back.
        fields.push_back(FieldConfig{SqliteIndexSchema::ValidateFieldName(name->text), true, kept, true});
    }
    return fields;
}

bool IsDocTypeKey(std::string_view key) {
    return key.size() >= DocTypePrefix.size() &&
           NamesEqual(key.substr(0, DocTypePrefix.size()), DocTypePrefix);
}

/// The rows of the table, keyed without regard to case (a later row wins), in the order first read.
class MetaRows {
public:
    // A repeated key keeps its first spelling and position and takes the new value:
    // "Stemming"=true followed by "stemming"=false leaves one row, "Stemming"=false.
    void Set(std::string key, std::string value) {
        for (auto& row : rows_)
            if (NamesEqual(row.first, key)) {
                row.second = std::move(value);
                return;
            }
        rows_.emplace_back(std::move(key), std::move(value));
    }
    // The pointer goes into rows_, so a later Set may invalidate it; callers look keys up after
    // the last row is in.
    const std::string* Find(std::string_view key) const {
        for (const auto& row : rows_)
            if (NamesEqual(row.first, key))
                return &row.second;
        return nullptr;
    }
    const std::vector<std::pair<std::string, std::string>>& All() const { return rows_; }

private:
    std::vector<std::pair<std::string, std::string>> rows_;
};

std::optional<std::string> Optional(const std::string* value) {
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Builds the metadata from rows whose version Read has already accepted. Missing option rows take
// the values that IsVersion1Compatible tests for. The "tokenizer" row is not read, because its
// text follows from the other options.
IndexMeta Interpret(std::int32_t version, const MetaRows& rows) {
    const auto* stemming = rows.Find("stemming");
    const auto* diacritics = rows.Find("remove_diacritics");
    const auto* prefix = rows.Find("prefix");
    const auto* cjk = rows.Find("cjk_separation");
    IndexMeta meta;
    meta.SchemaVersion = version;
    // The cast accepts any number; the IndexOptions constructor then refuses one that is no member
    // of the enum.
    meta.Options = IndexOptions(
        stemming ? ParseBoolean(*stemming) : true,
        diacritics ? static_cast<DiacriticsRemoval>(ParseNumber(*diacritics)) : DiacriticsRemoval::Full,
        prefix ? ParsePrefix(*prefix) : std::vector<std::int32_t>{}, cjk ? ParseBoolean(*cjk) : false);
    meta.ApplicationSchema = Optional(rows.Find("application_schema"));
    meta.WriterVersion = Optional(rows.Find("writer_version"));
    for (const auto& [key, value] : rows.All()) {
        if (!IsDocTypeKey(key))
            continue;
        const auto type =
            SqliteIndexSchema::NormalizeDocumentType(std::string_view(key).substr(DocTypePrefix.size()));
        auto fields = ParseDocumentType(value);
        // Different keys can normalize to the same type. Emplacing alone would keep the earlier
        // entry; erasing first lets the later one win, with its own spelling.
        meta.DocumentTypes.erase(type);
        meta.DocumentTypes.emplace(type, std::move(fields));
    }
    return meta;
}

} // namespace

const std::optional<std::string>& IndexMeta::CurrentWriterVersion() {
    static const std::optional<std::string> version = []() -> std::optional<std::string> {
        // Without a "+" find returns npos and the whole text is kept; "1.2.0+abc" would give
        // "1.2.0".
        const auto text = LibraryVersion.substr(0, LibraryVersion.find('+'));
        if (text.empty())
            return std::nullopt;
        return std::string(text);
    }();
    return version;
}

std::optional<IndexMeta> IndexMeta::Read(const SqliteConnection& connection,
                                         const std::string& databasePath) {
    if (!SqliteCatalog::FindTable(connection, SqliteIndexSchema::MetaTable))
        return std::nullopt;

    MetaRows rows;
    try {
        auto statement = connection.Prepare("SELECT key, value FROM " + Meta());
        while (statement.Step()) {
            auto key = statement.Text(0);
            auto value = statement.Text(1);
            // SQLite allows NULL in a TEXT primary key, so rows with a NULL key or value are
            // passed over.
            if (key && value)
                rows.Set(std::move(*key), std::move(*value));
        }
    } catch (const SqliteError&) {
        throw SearchIndexFormatException("The table 'search_meta' has an unexpected layout.", databasePath,
                                         std::current_exception());
    }

    const auto* versionText = rows.Find("schema_version");
    const auto version = versionText ? TryParseDigits(*versionText) : std::nullopt;
    // A missing row, text that is no number, an overflow and zero all end here.
    if (!version || *version <= 0)
        throw SearchIndexFormatException("The table 'search_meta' contains no valid schema version.",
                                         databasePath);
    // Checked before Interpret, so that a newer layout is reported as a version problem and its
    // values are never parsed by these rules.
    if (*version > CurrentSchemaVersion)
        throw SearchIndexVersionException(*version, CurrentSchemaVersion, databasePath);

    try {
        return Interpret(*version, rows);
    } catch (const MetaValueError& error) {
        throw SearchIndexFormatException(std::string("The table 'search_meta' contains invalid values: ") +
                                             error.what(),
                                         databasePath, std::current_exception());
    } catch (const Core::JsonReadError& error) {
        throw SearchIndexFormatException(std::string("The table 'search_meta' contains invalid values: ") +
                                             error.what(),
                                         databasePath, std::current_exception());
    } catch (const std::invalid_argument& error) {
        // Argument checks of the options and names, and text that is not UTF-8.
        throw SearchIndexFormatException(std::string("The table 'search_meta' contains invalid values: ") +
                                             error.what(),
                                         databasePath, std::current_exception());
    }
}

// The list's order is kept and must match the column order. Flags such as Stored are not written,
// so they do not survive a round trip.
std::string IndexMeta::DocumentTypeJson(const std::vector<FieldConfig>& fields) {
    Core::JsonWriter json;
    json.BeginObject().Name("fields").BeginArray();
    for (const auto& field : fields)
        json.BeginObject().Name("name").String(field.Name).Name("weight").Float(field.Weight).EndObject();
    json.EndArray().EndObject();
    return json.Take();
}

// The table's key compares by exact letter case, so INSERT OR REPLACE alone would leave a row
// "Stemming" beside a new "stemming". Hence the delete comes first.
void IndexMeta::Write(const SqliteConnection& connection) const {
    const std::string table = Meta();
    connection.Execute("CREATE TABLE IF NOT EXISTS " + table +
                       " (key TEXT PRIMARY KEY, value TEXT NOT NULL); ");

    // The fixed keys in any letter case and every "doctype." row go; rows of other keys stay.
    auto remove = connection.Prepare("DELETE FROM " + table +
                                     " WHERE lower(key) IN (@k0, @k1, @k2, @k3, @k4, @k5, @k6, @k7)"
                                     " OR key LIKE @doctype;");
    // One entry per placeholder @k0 to @k7, in lower case to match lower(key). A new fixed key
    // needs a placeholder in the SQL, an entry here and a row below.
    const std::string_view keys[] = {"schema_version",     "tokenizer",     "stemming",
                                     "remove_diacritics",  "prefix",        "cjk_separation",
                                     "application_schema", "writer_version"};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        remove.Bind("@k" + std::to_string(i), keys[i]);
    remove.Bind("@doctype", std::string_view("doctype.%"));
    remove.Run();

    std::vector<std::pair<std::string, std::string>> rows{
        {"schema_version", std::to_string(SchemaVersion)},
        {"tokenizer", Options.Tokenizer()},
        {"stemming", Options.Stemming() ? "true" : "false"},
        {"remove_diacritics", std::to_string(static_cast<std::int32_t>(Options.DiacriticsRemoval()))},
        {"prefix", Options.Prefix()},
        {"cjk_separation", Options.CjkSeparation() ? "true" : "false"},
    };
    // An unset optional writes no row, and since its old row was deleted above, the stored value
    // is cleared.
    if (ApplicationSchema)
        rows.emplace_back("application_schema", *ApplicationSchema);
    if (WriterVersion)
        rows.emplace_back("writer_version", *WriterVersion);
    for (const auto& [type, fields] : DocumentTypes)
        rows.emplace_back(std::string(DocTypePrefix) + type, DocumentTypeJson(fields));

    auto insert =
        connection.Prepare("INSERT OR REPLACE INTO " + table + " (key, value) VALUES (@key, @value)");
    for (const auto& [key, value] : rows) {
        insert.Bind("@key", std::string_view(key)).Bind("@value", std::string_view(value));
        insert.Run();
        // SQLite refuses new bindings on a statement that has run until it is reset.
        insert.Reset();
    }
}

} // namespace Velmora::Search
