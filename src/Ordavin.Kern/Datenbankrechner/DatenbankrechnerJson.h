#pragma once

#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The one JSON form of the job, result and access files of the database machine: members under their
// declared names in declared order, absent texts left out, lists always written, enumerations by
// name; indented by two spaces with CR LF. Reading takes names exactly, numbers for enumerations
// too, and leaves what is missing at the record's default.
namespace Ordavin::Kern::Datenbankrechner::DatenbankrechnerJson {

/// A document that is JSON but no valid record of the kind read.
class Ungueltig : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Detail {

template <typename T> struct IstOptional : std::false_type {};
template <typename T> struct IstOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IstListe : std::false_type {};
template <typename T> struct IstListe<std::vector<T>> : std::true_type {};

template <typename T> void Schreiben(Velmora::Core::JsonWriter& w, const T& wert) {
    using Velmora::Core::JsonWriter;
    if constexpr (Velmora::Core::DescribedRecord<T>) {
        w.BeginObject();
        const auto eines = [&](const auto& member) {
            if (member.Kind == Velmora::Core::MemberKind::Derived)
                return;
            const auto& feld = std::invoke(member.Pointer, wert);
            if constexpr (IstOptional<std::decay_t<decltype(feld)>>::value) {
                if (!feld)
                    return;
                w.Name(member.Name);
                Schreiben(w, *feld);
            } else {
                w.Name(member.Name);
                Schreiben(w, feld);
            }
        };
        std::apply([&](const auto&... members) { (eines(members), ...); },
                   Velmora::Core::RecordDescription<T>::Members);
        w.EndObject();
    } else if constexpr (IstListe<T>::value) {
        w.BeginArray();
        for (const auto& element : wert)
            Schreiben(w, element);
        w.EndArray();
    } else if constexpr (Velmora::Core::NamedEnum<T>) {
        // A number no member names goes back as the number it came as.
        const auto zahl = static_cast<std::underlying_type_t<T>>(wert);
        if (Velmora::Core::EnumFromNumber<T>(zahl))
            w.String(Velmora::Core::EnumName(wert));
        else
            w.Int(zahl);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.String(wert);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Bool(wert);
    } else {
        static_assert(std::is_integral_v<T>);
        w.Int(static_cast<std::int64_t>(wert));
    }
}

template <typename T> void Lesen(const nlohmann::json& j, T& wert, std::string_view name) {
    const auto falsch = [&] { throw Ungueltig("Der Wert von \"" + std::string(name) + "\" passt nicht."); };
    if constexpr (Velmora::Core::DescribedRecord<T>) {
        if (!j.is_object())
            falsch();
        const auto eines = [&](const auto& member) {
            if (member.Kind == Velmora::Core::MemberKind::Derived)
                return;
            const auto it = j.find(std::string(member.Name));
            if (it == j.end())
                return;
            auto& feld = std::invoke(member.Pointer, wert);
            Lesen(*it, feld, member.Name);
        };
        std::apply([&](const auto&... members) { (eines(members), ...); },
                   Velmora::Core::RecordDescription<T>::Members);
    } else if constexpr (IstOptional<T>::value) {
        if (j.is_null()) {
            wert.reset();
            return;
        }
        typename T::value_type inhalt{};
        Lesen(j, inhalt, name);
        wert = std::move(inhalt);
    } else if constexpr (IstListe<T>::value) {
        if (!j.is_array())
            falsch();
        T liste;
        for (const auto& element : j) {
            typename T::value_type eintrag{};
            Lesen(element, eintrag, name);
            liste.push_back(std::move(eintrag));
        }
        wert = std::move(liste);
    } else if constexpr (Velmora::Core::NamedEnum<T>) {
        using Zahl = std::underlying_type_t<T>;
        if (j.is_string()) {
            for (const auto& [v, n] : Velmora::Core::EnumNames<T>::Values)
                if (n == j.get_ref<const std::string&>()) {
                    wert = v;
                    return;
                }
            falsch();
        }
        // A number the enumeration does not name is kept, so that a newer program's job survives.
        Zahl zahl{};
        Lesen(j, zahl, name);
        wert = static_cast<T>(zahl);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string())
            falsch();
        wert = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean())
            falsch();
        wert = j.get<bool>();
    } else {
        static_assert(std::is_integral_v<T>);
        if (j.is_number_unsigned()) {
            const auto zahl = j.get<std::uint64_t>();
            if (zahl > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                falsch();
            wert = static_cast<T>(zahl);
        } else if (j.is_number_integer()) {
            const auto zahl = j.get<std::int64_t>();
            if (zahl < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                zahl > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                falsch();
            wert = static_cast<T>(zahl);
        } else {
            falsch();
        }
    }
}

} // namespace Detail

/// The record as indented JSON text.
template <Velmora::Core::DescribedRecord R> std::string Text(const R& record) {
    Velmora::Core::JsonWriter w(Velmora::Core::JsonWriter::Layout::Indented);
    Detail::Schreiben(w, record);
    return w.Take();
}

/// The record of a text; none for the literal `null`. Throws nlohmann::json::exception for text that
/// is no JSON and Ungueltig for JSON that is no such record. A byte-order mark is skipped.
template <Velmora::Core::DescribedRecord R> std::optional<R> Lesen(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const auto j = nlohmann::json::parse(text);
    if (j.is_null())
        return std::nullopt;
    R record;
    Detail::Lesen(j, record, Velmora::Core::RecordDescription<R>::Name);
    return record;
}

} // namespace Ordavin::Kern::Datenbankrechner::DatenbankrechnerJson
