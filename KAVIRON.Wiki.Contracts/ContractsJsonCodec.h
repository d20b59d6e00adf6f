/*
 * Turns C++ values into JSON text and parsed JSON back into values, with the branch for each type
 * chosen at compile time. WriteValue and ReadValue are the centre: they unwrap optionals, walk
 * lists, maps and records by calling themselves for the contents, and leave single values to the
 * functions of the source file. The same member walk serves writing, reading and the type
 * descriptions, which keeps their order and selection equal. An error travels outwards as a
 * Failure and gathers its path on the way. A type outside the supported set does not compile.
 */
#pragma once

// The registry's reading and writing of every value kind, for its own use. A record's members come
// from its RecordDescription, the one list of its members in declared order.

#include "ContractsJsonContext.h"
#include "DateTime.h"
#include "TextMap.h"

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Contracts::JsonCodec {

using Velmora::Core::JsonValue;

// These traits match the exact templates only and also yield the inner type. The concepts below
// are built on them, and a type that matches none is treated as a single value.
template <typename T> struct OptionalTraits : std::false_type {};
template <typename T> struct OptionalTraits<std::optional<T>> : std::true_type {
    using Inner = T;
};
template <typename T> struct ListTraits : std::false_type {};
template <typename E> struct ListTraits<std::vector<E>> : std::true_type {
    using Element = E;
};
template <typename T> struct MapTraits : std::false_type {};
template <typename V> struct MapTraits<TextMap<V>> : std::true_type {
    using Value = V;
};

template <typename T>
concept Optional = OptionalTraits<T>::value;
template <typename T>
concept List = ListTraits<T>::value;
template <typename T>
concept Map = MapTraits<T>::value;
template <typename T>
concept Record = Velmora::Core::DescribedRecord<T>;

// Removes one layer of optional. An optional inside an optional keeps the inner one and is then
// refused by KindOf.
template <typename T> struct Unwrapped {
    using Type = T;
};
template <typename T> struct Unwrapped<std::optional<T>> {
    using Type = T;
};

// Depends on a template parameter, so the static_assert using it fires only when its branch is
// really instantiated. A plain false could be rejected even when no unsupported type is used.
template <typename> inline constexpr bool Unsupported = false;

/// A failure on its way out of nested values; each level puts its step in front of the path.
struct Failure {
    std::string description;
    // Empty when thrown. It is complete only once the outermost Within has been passed.
    std::string path;
};

[[noreturn]] void Fail(std::string description);
[[noreturn]] void FailExpected(std::string_view expected, const JsonValue& found);
std::string PathStep(std::string_view name);
std::string PathStep(std::size_t index);

// For a bad Size in the third entry of Items, the path grows from ".Size" to "[2].Size" to
// ".Items[2].Size". The Failure is caught by reference and thrown on with a bare throw, so the
// same object keeps the added step. PathStep runs only on failure, so the normal path builds no
// strings. Other exceptions pass unchanged.
template <typename Step, typename F> void Within(const Step& step, F&& action) {
    try {
        action();
    } catch (Failure& failure) {
        failure.path.insert(0, PathStep(step));
        throw;
    }
}

// A derived member (a member function) is never written and never read.
template <Record R, typename F> void ForEachStoredMember(F&& action) {
    std::apply(
        [&](const auto&... member) {
            // The test is made at compile time, so the action is not even instantiated for a
            // member function and may use the pointer as a data member.
            const auto one = [&](const auto& m) {
                if constexpr (std::is_member_object_pointer_v<decltype(m.Pointer)>)
                    action(m);
            };
            (one(member), ...);
        },
        Velmora::Core::RecordDescription<R>::Members);
}

// An optional has the kind of its content; whether it may be absent is recorded separately by
// BuildInfo. Types are compared exactly, so an integer type other than the two listed does not
// compile, even with the same width.
template <typename T> constexpr JsonValueKind KindOf() {
    using B = typename Unwrapped<T>::Type;
    if constexpr (std::is_same_v<B, std::string>)
        return JsonValueKind::Text;
    else if constexpr (std::is_same_v<B, bool>)
        return JsonValueKind::Flag;
    else if constexpr (std::is_same_v<B, std::int32_t>)
        return JsonValueKind::Int32;
    else if constexpr (std::is_same_v<B, std::int64_t>)
        return JsonValueKind::Int64;
    else if constexpr (std::is_same_v<B, double>)
        return JsonValueKind::Double;
    else if constexpr (std::is_same_v<B, Velmora::Core::Dezimal>)
        return JsonValueKind::Decimal;
    else if constexpr (std::is_same_v<B, DateTime>)
        return JsonValueKind::Time;
    else if constexpr (List<B>)
        return JsonValueKind::List;
    else if constexpr (Map<B>)
        return JsonValueKind::Map;
    else if constexpr (Record<B>)
        return JsonValueKind::Record;
    else
        static_assert(Unsupported<T>, "not a value kind of the library contracts");
}

std::string EncodedName(std::string_view name);

// Describes one level only. Elements and members are recorded by type identity and not by a nested
// description, so a record that contains a list of itself does not lead to endless recursion.
template <typename T> JsonTypeInfo BuildInfo() {
    using B = typename Unwrapped<T>::Type;
    // Stores the identity of T with its optional, while kind, element and members come from the
    // unwrapped type.
    JsonTypeInfo info{typeid(T), KindOf<T>(), Optional<T>, {}, {}, std::nullopt};
    if constexpr (List<B>)
        info.Element = typeid(typename ListTraits<B>::Element);
    if constexpr (Map<B>)
        info.Element = typeid(typename MapTraits<B>::Value);
    if constexpr (Record<B>) {
        info.RecordName = Velmora::Core::RecordDescription<B>::Name;
        ForEachStoredMember<B>([&](const auto& member) {
            using M = std::remove_cvref_t<decltype(std::declval<B&>().*(member.Pointer))>;
            // The encoded name is made here once, so that WriteRecord does not escape it again for
            // each record.
            info.Members.push_back({member.Name, EncodedName(member.Name), typeid(M)});
        });
    }
    return info;
}

/// Built once, on the type's first use, and shared read-only afterwards.
template <typename T> const JsonTypeInfo& InfoOf() {
    // The language initialises a local static once, even when several threads arrive together. If
    // building throws, the next call tries again.
    static const JsonTypeInfo info = BuildInfo<T>();
    return info;
}

// Writing.

void WriteText(std::string& out, std::string_view text);
void WriteInteger(std::string& out, std::int64_t value);
void WriteDouble(std::string& out, double value);
void WriteDecimal(std::string& out, const Velmora::Core::Dezimal& value);
void WriteTime(std::string& out, const DateTime& value);

// Declared ahead because WriteRecord and WriteValue call each other.
template <typename T> void WriteValue(std::string& out, const T& value);

// Writes each stored member, also an absent one, which appears as null.
template <Record R> void WriteRecord(std::string& out, const R& record) {
    const auto& members = InfoOf<R>().Members;
    std::size_t index = 0;
    out += '{';
    ForEachStoredMember<R>([&](const auto& member) {
        if (index > 0)
            out += ',';
        // The index pairs this walk with the list made by BuildInfo. Both use ForEachStoredMember,
        // so they agree; a filter in only one of them would put values under wrong names.
        out += members[index++].EncodedName;
        Within(member.Name, [&] { WriteValue(out, record.*(member.Pointer)); });
    });
    out += '}';
}

// An empty optional gives null, while an empty list gives [] and an empty map {}. The text is
// appended as it arises, so a Failure leaves the beginning of the value in out.
template <typename T> void WriteValue(std::string& out, const T& value) {
    if constexpr (Optional<T>) {
        if (value)
            WriteValue(out, *value);
        else
            out += "null";
    } else if constexpr (List<T>) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += ',';
            Within(i, [&] { WriteValue(out, value[i]); });
        }
        out += ']';
    } else if constexpr (Map<T>) {
        out += '{';
        bool first = true;
        // Entries appear in the order in which the map hands them out; nothing is sorted here.
        for (const auto& [key, entry] : value) {
            if (!first)
                out += ',';
            first = false;
            // The key is written inside the step too, so a key that cannot be encoded is also
            // reported with its place.
            Within(std::string_view(key), [&] {
                WriteText(out, key);
                out += ':';
                WriteValue(out, entry);
            });
        }
        out += '}';
    } else if constexpr (Record<T>) {
        WriteRecord(out, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        WriteText(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
        WriteInteger(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        WriteDouble(out, value);
    } else if constexpr (std::is_same_v<T, Velmora::Core::Dezimal>) {
        WriteDecimal(out, value);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        WriteTime(out, value);
    } else {
        static_assert(Unsupported<T>, "not a value kind of the library contracts");
    }
}

// Reading.

std::string ReadText(const JsonValue& json);
bool ReadFlag(const JsonValue& json);
std::int32_t ReadInt32(const JsonValue& json);
std::int64_t ReadInt64(const JsonValue& json);
double ReadDouble(const JsonValue& json);
Velmora::Core::Dezimal ReadDecimal(const JsonValue& json);
DateTime ReadTime(const JsonValue& json);

// Declared ahead because the list, map and record readers call it for their contents.
template <typename T> void ReadValue(const JsonValue& json, T& out);

// Appends to the list it is given; ReadValue passes a fresh one.
template <List L> void ReadList(const JsonValue& json, L& list) {
    if (!json.IsArray())
        FailExpected("an array", json);
    list.reserve(json.elements.size());
    for (std::size_t i = 0; i < json.elements.size(); ++i) {
        // Each element is read into a local value and added only when complete. This also suits a
        // list of bool, whose elements cannot be bound to a bool reference.
        typename ListTraits<L>::Element element{};
        Within(i, [&] { ReadValue(json.elements[i], element); });
        list.push_back(std::move(element));
    }
}

// Keys are taken exactly as written; a key that occurs again replaces the earlier value.
template <Map M> void ReadMap(const JsonValue& json, M& map) {
    if (!json.IsObject())
        FailExpected("an object", json);
    for (const auto& [key, value] : json.members) {
        typename MapTraits<M>::Value entry{};
        Within(std::string_view(key), [&] { ReadValue(value, entry); });
        map.Set(key, std::move(entry));
    }
}

// Members are matched by exact name, in the order of the JSON, so a repeated member's last value wins;
// members that the record does not declare are skipped whatever they hold.
template <Record R> void ReadRecord(const JsonValue& json, R& record) {
    if (!json.IsObject())
        FailExpected("an object", json);
    for (const auto& [name, value] : json.members) {
        // The walk cannot be left early, so this flag makes the remaining members do nothing once
        // one has matched.
        bool matched = false;
        ForEachStoredMember<R>([&](const auto& member) {
            if (matched || member.Name != name)
                return;
            matched = true;
            Within(member.Name, [&] { ReadValue(value, record.*(member.Pointer)); });
        });
    }
}

// Null has three outcomes: an optional becomes empty, a list, map or record becomes a new empty
// one, and a single value such as a text or number fails.
template <typename T> void ReadValue(const JsonValue& json, T& out) {
    if constexpr (Optional<T>) {
        if (json.IsNull()) {
            out.reset();
            return;
        }
        // Read into a local first, so a failure leaves out as it was.
        typename OptionalTraits<T>::Inner value{};
        ReadValue(json, value);
        out = std::move(value);
    } else if constexpr (List<T> || Map<T> || Record<T>) {
        // A new value replaces the old one, never merged into it; for a member that is never absent,
        // JSON null gives a fresh empty one.
        T fresh{};
        if (!json.IsNull()) {
            if constexpr (List<T>)
                ReadList(json, fresh);
            else if constexpr (Map<T>)
                ReadMap(json, fresh);
            else
                ReadRecord(json, fresh);
        }
        out = std::move(fresh);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = ReadText(json);
    } else if constexpr (std::is_same_v<T, bool>) {
        out = ReadFlag(json);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = ReadInt32(json);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = ReadInt64(json);
    } else if constexpr (std::is_same_v<T, double>) {
        out = ReadDouble(json);
    } else if constexpr (std::is_same_v<T, Velmora::Core::Dezimal>) {
        out = ReadDecimal(json);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        out = ReadTime(json);
    } else {
        static_assert(Unsupported<T>, "not a value kind of the library contracts");
    }
}

} // namespace KAVIRON::Wiki::Contracts::JsonCodec
