/*
 * Converts release lists and single entries between JSON text and their structs. Reading goes
 * through Parse and then Entry, which checks the type of each member it uses; writing goes through
 * Write, so an entry has the same form in a list and on its own. Problems in the input surface as
 * ReleaseFeedError, whichever step finds them.
 */
#include "ReleaseEntry.h"

#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <charconv>

namespace Velmora::Selbstupdate::Paket {
namespace {

using Velmora::Core::JsonValue;

// A missing or null member gives an empty text, while one of another type is an error.
std::string Text(const JsonValue& object, std::string_view name) {
    const auto* member = object.Find(name);
    if (!member || member->IsNull())
        return {};
    if (!member->IsString())
        throw ReleaseFeedError("Der Eintrag „" + std::string(name) + "“ der Update-Liste ist kein Text.");
    return member->text;
}

std::int64_t Size(const JsonValue& object) {
    const auto* member = object.Find("Size");
    if (!member || member->IsNull())
        return 0;
    std::int64_t value = 0;
    const auto& raw = member->text;
    // The whole number text must be consumed: for "1.5" or "1e3" the parser stops after the 1, and
    // the size is refused.
    if (!member->IsNumber() ||
        std::from_chars(raw.data(), raw.data() + raw.size(), value).ptr != raw.data() + raw.size())
        throw ReleaseFeedError("Die Größe eines Pakets in der Update-Liste ist keine ganze Zahl.");
    return value;
}

ReleaseEntry Entry(const JsonValue& value) {
    if (!value.IsObject())
        throw ReleaseFeedError("Ein Eintrag der Update-Liste ist kein Objekt.");
    ReleaseEntry entry;
    entry.PackageId = Text(value, "PackageId");
    entry.Version = Text(value, "Version");
    // The comparison is exact, so "full" or a missing type gives Delta as well.
    entry.Type = Text(value, "Type") == "Full" ? ReleaseKind::Full : ReleaseKind::Delta;
    entry.FileName = Text(value, "FileName");
    entry.SHA256 = Text(value, "SHA256");
    entry.Size = Size(value);
    return entry;
}

// The member names must match those that Entry looks up, or a written entry would read back with
// empty fields.
void Write(Velmora::Core::JsonWriter& w, const ReleaseEntry& entry) {
    w.BeginObject();
    w.Name("PackageId").String(entry.PackageId);
    w.Name("Version").String(entry.Version);
    w.Name("Type").String(entry.Type == ReleaseKind::Full ? "Full" : "Delta");
    w.Name("FileName").String(entry.FileName);
    w.Name("SHA256").String(entry.SHA256);
    w.Name("Size").Int(entry.Size);
    w.EndObject();
}

// Translates the reader's error, so that callers have a single type to catch.
JsonValue Parse(std::string_view json) {
    try {
        return Velmora::Core::ReadJson(json);
    } catch (const Velmora::Core::JsonReadError& e) {
        throw ReleaseFeedError(std::string("Die Update-Liste ist kein gültiges JSON: ") + e.what());
    }
}

} // namespace

ReleaseFeed ReadReleaseFeed(std::string_view json) {
    const auto root = Parse(json);
    ReleaseFeed feed;
    if (root.IsNull())
        return feed;
    if (!root.IsObject())
        throw ReleaseFeedError("Die Update-Liste ist kein JSON-Objekt.");
    const auto* assets = root.Find("Assets");
    if (!assets || assets->IsNull())
        return feed;
    if (!assets->IsArray())
        throw ReleaseFeedError("„Assets“ der Update-Liste ist keine Liste.");
    // One malformed entry throws and so rejects the whole list.
    for (const auto& element : assets->elements)
        feed.Assets.push_back(Entry(element));
    return feed;
}

std::string WriteReleaseFeed(const ReleaseFeed& feed) {
    Velmora::Core::JsonWriter w;
    w.BeginObject().Name("Assets").BeginArray();
    for (const auto& entry : feed.Assets)
        Write(w, entry);
    w.EndArray().EndObject();
    return w.Take();
}

// Unlike a list, an entry may not be JSON null: Entry refuses everything that is no object.
ReleaseEntry ReadReleaseEntry(std::string_view json) {
    return Entry(Parse(json));
}

std::string WriteReleaseEntry(const ReleaseEntry& entry) {
    Velmora::Core::JsonWriter w;
    Write(w, entry);
    return w.Take();
}

// A "/" would lead into another folder, and a NUL would cut the name short in system calls that
// take C strings.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace Velmora::Selbstupdate::Paket
