#pragma once

// Qt's moc (6.4) cannot parse the standard <concepts> header; moc needs nothing of the records, so it
// skips this file when a Qt header includes it.
#ifndef Q_MOC_RUN

#include "Dezimal.h"
#include "GermanFormat.h"
#include "JsonWriter.h"
#include "Time.h"

#include <array>
#include <chrono>
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// One description per record lists its members in declared order; the printable form
// "Name { A = …, B = … }" (and every other generic form) is derived from it, never written by hand.
//
//   template <> struct Velmora::Core::RecordDescription<Foo> {
//       static constexpr std::string_view Name = "Foo";
//       static constexpr auto Members = std::tuple{Member("A", &Foo::A), Secret("Kennwort", &Foo::Kennwort),
//                                                  Derived("Voll", &Foo::Voll)};
//   };
//
// Enumerations name their members through EnumNames<E>. A type with a printable form of its own
// provides `void PrintValue(std::string&, const T&)` in its namespace, one with a JSON form of its own
// `void WriteJsonValue(JsonWriter&, const T&)`.
namespace Velmora::Core {

enum class MemberKind { Stored, Secret, Derived };

template <typename Access> struct MemberDescription {
    std::string_view Name;
    Access Pointer;
    MemberKind Kind;
};

template <typename Access> constexpr auto Member(std::string_view name, Access pointer) {
    return MemberDescription<Access>{name, pointer, MemberKind::Stored};
}
/// A stored member whose value is never printed.
template <typename Access> constexpr auto Secret(std::string_view name, Access pointer) {
    return MemberDescription<Access>{name, pointer, MemberKind::Secret};
}
/// A value computed from the stored members (a const member function); printed after them.
template <typename Access> constexpr auto Derived(std::string_view name, Access pointer) {
    return MemberDescription<Access>{name, pointer, MemberKind::Derived};
}

template <typename T> struct RecordDescription;
template <typename E> struct EnumNames;

template <typename T>
concept DescribedRecord = requires {
    RecordDescription<T>::Name;
    RecordDescription<T>::Members;
};

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::Values; };

/// The member name of an enumeration value, or its number when the value is no member.
template <NamedEnum E> std::string EnumName(E value) {
    for (const auto& [v, name] : EnumNames<E>::Values)
        if (v == value)
            return std::string(name);
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

/// The value a stored number stands for, or nothing when it is no member.
template <NamedEnum E> std::optional<E> EnumFromNumber(std::underlying_type_t<E> number) {
    for (const auto& [v, name] : EnumNames<E>::Values)
        if (static_cast<std::underlying_type_t<E>>(v) == number)
            return v;
    return std::nullopt;
}

namespace Json {
std::string TimeSpanText(std::chrono::milliseconds span);
} // namespace Json

namespace Printing {

inline void PrintValue(std::string& out, std::string_view v) {
    out += v;
}
inline void PrintValue(std::string& out, const std::string& v) {
    out += v;
}
inline void PrintValue(std::string& out, const char* v) {
    out += v;
}
inline void PrintValue(std::string& out, bool v) {
    out += v ? "True" : "False";
}
template <std::integral I>
    requires(!std::same_as<I, bool>)
void PrintValue(std::string& out, I v) {
    out += std::to_string(v);
}
inline void PrintValue(std::string& out, double v) {
    out += GermanFormat::Double(v);
}
inline void PrintValue(std::string& out, float v) {
    out += GermanFormat::Float(v);
}
inline void PrintValue(std::string& out, const Dezimal& v) {
    out += GermanFormat::Decimal(v);
}
inline void PrintValue(std::string& out, std::chrono::year_month_day v) {
    out += GermanFormat::Date(v);
}
inline void PrintValue(std::string& out, TimeOfDay v) {
    out += GermanFormat::ShortTime(v);
}
inline void PrintValue(std::string& out, Instant v) {
    out += GermanFormat::Instant(v);
}
inline void PrintValue(std::string& out, LocalDateTime v) {
    out += GermanFormat::LocalDateTime(v);
}
inline void PrintValue(std::string& out, std::chrono::milliseconds v) {
    out += Json::TimeSpanText(v);
}
// Byte blocks (a logo) show what they are, never their bytes.
inline void PrintValue(std::string& out, const std::vector<std::uint8_t>&) {
    out += "Bytes";
}
template <NamedEnum E> void PrintValue(std::string& out, E v) {
    out += EnumName(v);
}
// Lists show what they are, never their elements.
template <typename T> void PrintValue(std::string& out, const std::vector<T>&) {
    out += "Liste";
}

template <typename T> void Print(std::string& out, const T& value);

template <typename T> void PrintValue(std::string& out, const std::optional<T>& v) {
    if (v)
        Print(out, *v);
}

template <DescribedRecord R> void PrintValue(std::string& out, const R& record);

template <typename T> void Print(std::string& out, const T& value) {
    PrintValue(out, value); // unqualified: a type's own overload in its namespace wins
}

template <DescribedRecord R> void PrintValue(std::string& out, const R& record) {
    out += RecordDescription<R>::Name;
    out += " { ";
    bool first = true;
    const auto one = [&](const auto& member) {
        if (!first)
            out += ", ";
        first = false;
        out += member.Name;
        out += " = ";
        if (member.Kind == MemberKind::Secret)
            out += "***";
        else
            Print(out, std::invoke(member.Pointer, record));
    };
    std::apply([&](const auto&... members) { (one(members), ...); }, RecordDescription<R>::Members);
    out += " }";
}

} // namespace Printing

/// "Name { A = …, B = … }": stored members in declared order, then derived ones; secrets as ***.
template <DescribedRecord R> std::string ToPrintable(const R& record) {
    std::string out;
    Printing::PrintValue(out, record);
    return out;
}

namespace Json {

/// "yyyy-MM-dd".
std::string DateText(std::chrono::year_month_day date);
/// "HH:mm:ss".
std::string TimeText(TimeOfDay time);
/// "yyyy-MM-ddTHH:mm:ss", a point and up to seven fraction digits without trailing zeros, then "Z".
std::string InstantText(Instant instant);
/// The same without the "Z": a reading without a time zone.
std::string LocalDateTimeText(LocalDateTime reading);
/// A time span as "[-][d.]hh:mm:ss[.fff]": days only when there are any, the fraction only when it is
/// not zero.
std::string TimeSpanText(std::chrono::milliseconds span);

inline void WriteJsonValue(JsonWriter& w, std::string_view v) {
    w.String(v);
}
inline void WriteJsonValue(JsonWriter& w, const std::string& v) {
    w.String(v);
}
inline void WriteJsonValue(JsonWriter& w, bool v) {
    w.Bool(v);
}
template <std::integral I>
    requires(!std::same_as<I, bool>)
void WriteJsonValue(JsonWriter& w, I v) {
    w.Int(static_cast<std::int64_t>(v));
}
inline void WriteJsonValue(JsonWriter& w, double v) {
    w.Double(v);
}
inline void WriteJsonValue(JsonWriter& w, float v) {
    w.Float(v);
}
inline void WriteJsonValue(JsonWriter& w, const Dezimal& v) {
    w.Decimal(v);
}
inline void WriteJsonValue(JsonWriter& w, std::chrono::year_month_day v) {
    w.String(DateText(v));
}
inline void WriteJsonValue(JsonWriter& w, TimeOfDay v) {
    w.String(TimeText(v));
}
inline void WriteJsonValue(JsonWriter& w, Instant v) {
    w.String(InstantText(v));
}
inline void WriteJsonValue(JsonWriter& w, LocalDateTime v) {
    w.String(LocalDateTimeText(v));
}
inline void WriteJsonValue(JsonWriter& w, std::chrono::milliseconds v) {
    w.String(TimeSpanText(v));
}
// Enumerations travel as their numbers unless a type says otherwise.
template <typename E>
    requires std::is_enum_v<E>
void WriteJsonValue(JsonWriter& w, E v) {
    w.Int(static_cast<std::int64_t>(v));
}

template <typename T> void Write(JsonWriter& w, const T& value);

template <typename T> void WriteJsonValue(JsonWriter& w, const std::optional<T>& v) {
    if (v)
        Write(w, *v);
    else
        w.Null();
}
template <typename T> void WriteJsonValue(JsonWriter& w, const std::vector<T>& v) {
    w.BeginArray();
    for (const auto& element : v)
        Write(w, element);
    w.EndArray();
}

template <DescribedRecord R> void WriteJsonValue(JsonWriter& w, const R& record);

template <typename T> void Write(JsonWriter& w, const T& value) {
    WriteJsonValue(w, value); // unqualified: a type's own overload in its namespace wins
}

template <DescribedRecord R> void WriteJsonValue(JsonWriter& w, const R& record) {
    w.BeginObject();
    const auto one = [&](const auto& member) {
        if (member.Kind == MemberKind::Derived)
            return;
        w.Name(member.Name);
        Write(w, std::invoke(member.Pointer, record));
    };
    std::apply([&](const auto&... members) { (one(members), ...); }, RecordDescription<R>::Members);
    w.EndObject();
}

} // namespace Json

/// The record as a JSON object: every stored member under its declared name, in declared order,
/// absent values as null. Derived members are not written.
template <DescribedRecord R> void WriteJson(JsonWriter& writer, const R& record) {
    Json::WriteJsonValue(writer, record);
}

} // namespace Velmora::Core

#endif // Q_MOC_RUN
