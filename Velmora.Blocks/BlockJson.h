#pragma once

#include "BlockReadError.h"
#include "Guid.h"
#include "OrderedMap.h"
#include "TolerantEnumConverter.h"
#include "WrittenWhenTrue.h"

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// The block JSON of every described type, taken member by member from its record description, which
// also gives the writing order. The forms follow the member types:
// - text (std::optional<std::string>): a string, or null for none; left out when none;
// - bool; 32- and 64-bit integers, double and decimal: JSON numbers, on reading also a JSON string that
//   holds the number; always written;
// - enumerations of the block model: the member name, read tolerantly; always written;
// - GUIDs: the 36-character text; bytes: standard Base64;
// - lists, maps and nested objects: arrays and objects; null for none, left out when none. A map that
//   cannot be none (the template values of an HTML block) reads null as empty and is left out when empty;
// - derived members (the block kind, a link's coordinates) are written and never read; a WrittenWhenTrue
//   member is written only while it is true.
// Members the type does not have are skipped; a member given twice is read twice and the last counts;
// any value that is not of its member's form fails with a BlockReadError.
namespace Velmora::Blocks::BlockJson {

using Core::JsonValue;
using Core::JsonWriter;

[[noreturn]] void Fail(std::string problem);

void Read(const JsonValue& value, std::string& out);
void Read(const JsonValue& value, bool& out);
void Read(const JsonValue& value, std::int32_t& out);
void Read(const JsonValue& value, std::int64_t& out);
void Read(const JsonValue& value, double& out);
void Read(const JsonValue& value, Core::Dezimal& out);
void Read(const JsonValue& value, Guid& out);
void Read(const JsonValue& value, std::vector<std::uint8_t>& out);
template <TolerantEnum E> void Read(const JsonValue& value, E& out);
template <typename T> void Read(const JsonValue& value, std::optional<T>& out);
template <typename T> void Read(const JsonValue& value, std::vector<T>& out);
template <typename K, typename V, typename I> void Read(const JsonValue& value, OrderedMap<K, V, I>& out);
template <Core::DescribedRecord R> void Read(const JsonValue& value, R& out);

/// A map's key from a JSON member name.
void ReadKey(std::string_view name, std::string& key);
void ReadKey(std::string_view name, Guid& key);
std::string KeyText(const std::string& key);
std::string KeyText(const Guid& key);

void Write(JsonWriter& writer, std::string_view value);
void Write(JsonWriter& writer, bool value);
void Write(JsonWriter& writer, std::int32_t value);
void Write(JsonWriter& writer, std::int64_t value);
void Write(JsonWriter& writer, double value);
void Write(JsonWriter& writer, const Core::Dezimal& value);
void Write(JsonWriter& writer, const Guid& value);
void Write(JsonWriter& writer, const std::vector<std::uint8_t>& value);
template <TolerantEnum E> void Write(JsonWriter& writer, E value);
template <typename T> void Write(JsonWriter& writer, const std::optional<T>& value);
template <typename T> void Write(JsonWriter& writer, const std::vector<T>& value);
template <typename K, typename V, typename I>
void Write(JsonWriter& writer, const OrderedMap<K, V, I>& value);
template <Core::DescribedRecord R> void Write(JsonWriter& writer, const R& record);

// ---------------------------------------------------------------------------------------------------

template <typename T> struct IsWrittenWhenTrue : std::false_type {};
template <typename R> struct IsWrittenWhenTrue<WrittenWhenTrue<R>> : std::true_type {};

/// Whether a member is left out of the written object.
template <typename T> bool IsAbsent(const T&) {
    return false;
}
template <typename T> bool IsAbsent(const std::optional<T>& value) {
    return !value;
}
template <typename K, typename V, typename I> bool IsAbsent(const OrderedMap<K, V, I>& value) {
    return value.empty();
}

/// Reads one nested value; a failure learns where it happened. `step` makes the path step (".Name",
/// "[2]") only when it is needed.
template <typename T, typename Step> void ReadWithin(const JsonValue& value, T& out, const Step& step) {
    try {
        Read(value, out);
    } catch (const BlockReadError& failure) {
        throw failure.Within(step());
    }
}

template <typename R, typename Access>
bool ReadMember(const Core::MemberDescription<Access>& described, std::string_view name,
                const JsonValue& value, R& record) {
    if (described.Name != name)
        return false;
    const auto step = [&] { return "." + std::string(name); };
    if constexpr (std::is_member_object_pointer_v<Access>)
        ReadWithin(value, record.*(described.Pointer), step);
    else if constexpr (IsWrittenWhenTrue<Access>::value)
        ReadWithin(value, record.*(described.Pointer.Pointer), step);
    // A derived member is read-only: its JSON is skipped.
    return true;
}

template <typename R, typename Access>
void WriteMember(JsonWriter& writer, const Core::MemberDescription<Access>& described, const R& record) {
    if constexpr (IsWrittenWhenTrue<Access>::value) {
        if (described.Pointer(record))
            writer.Name(described.Name).Bool(true);
    } else {
        const auto& value = std::invoke(described.Pointer, record);
        if (IsAbsent(value))
            return;
        writer.Name(described.Name);
        Write(writer, value);
    }
}

/// Map keys as written, before the map's own key equality merges any: a name given twice keeps its
/// first place and takes its last value.
struct WrittenKey {
    std::string operator()(const std::string& key) const { return key; }
    std::string operator()(const Guid& key) const { return key.ToString(); }
};

template <TolerantEnum E> void Read(const JsonValue& value, E& out) {
    out = TolerantEnumConverter<E>::Read(value);
}

template <typename T> void Read(const JsonValue& value, std::optional<T>& out) {
    if (value.IsNull()) {
        out.reset();
        return;
    }
    // A new object each time, so a member given twice does not merge into the first one. Assigned
    // rather than emplaced: for a type that holds itself (a list item's sub-items) clang settles
    // is_constructible while the type is still incomplete, and emplace() then refuses it.
    out = T();
    Read(value, *out);
}

template <typename T> void Read(const JsonValue& value, std::vector<T>& out) {
    if (!value.IsArray())
        Fail("Der Wert ist kein JSON-Array");
    std::vector<T> elements(value.elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
        ReadWithin(value.elements[i], elements[i], [i] { return "[" + std::to_string(i) + "]"; });
    out = std::move(elements);
}

template <typename K, typename V, typename I> void Read(const JsonValue& value, OrderedMap<K, V, I>& out) {
    if (value.IsNull()) {
        out = {};
        return;
    }
    if (!value.IsObject())
        Fail("Der Wert ist kein JSON-Objekt");
    OrderedMap<K, V, WrittenKey> written;
    for (const auto& [name, element] : value.members) {
        const auto step = [&name] { return "." + name; };
        K key{};
        try {
            ReadKey(name, key);
        } catch (const BlockReadError& failure) {
            throw failure.Within(step());
        }
        V entry{};
        ReadWithin(element, entry, step);
        written.Set(std::move(key), std::move(entry));
    }
    OrderedMap<K, V, I> map;
    for (const auto& [key, entry] : written)
        map.Set(key, entry);
    out = std::move(map);
}

template <Core::DescribedRecord R> void Read(const JsonValue& value, R& out) {
    if (!value.IsObject())
        Fail("Der Wert ist kein JSON-Objekt");
    for (const auto& [name, member] : value.members)
        std::apply([&](const auto&... described) { (ReadMember(described, name, member, out) || ...); },
                   Core::RecordDescription<R>::Members);
}

template <TolerantEnum E> void Write(JsonWriter& writer, E value) {
    TolerantEnumConverter<E>::Write(writer, value);
}

template <typename T> void Write(JsonWriter& writer, const std::optional<T>& value) {
    if (value)
        Write(writer, *value);
    else
        writer.Null();
}

template <typename T> void Write(JsonWriter& writer, const std::vector<T>& value) {
    writer.BeginArray();
    for (const auto& element : value)
        Write(writer, element);
    writer.EndArray();
}

template <typename K, typename V, typename I>
void Write(JsonWriter& writer, const OrderedMap<K, V, I>& value) {
    writer.BeginObject();
    for (const auto& [key, entry] : value) {
        writer.Name(KeyText(key));
        Write(writer, entry);
    }
    writer.EndObject();
}

template <Core::DescribedRecord R> void Write(JsonWriter& writer, const R& record) {
    writer.BeginObject();
    std::apply([&](const auto&... described) { (WriteMember(writer, described, record), ...); },
               Core::RecordDescription<R>::Members);
    writer.EndObject();
}

} // namespace Velmora::Blocks::BlockJson
