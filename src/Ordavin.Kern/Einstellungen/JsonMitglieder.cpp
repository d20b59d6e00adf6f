/*
 * Parses JSON text and fetches single members from it with a check of their kind. The typed
 * getters share one lookup that treats an absent member and a null one alike, so callers can keep
 * their defaults for both. A value of the wrong kind ends in a JsonFormFehler that names the
 * member but not its value.
 */
#include "JsonMitglieder.h"

#include "JsonFormFehler.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace Ordavin::Kern::Einstellungen::JsonMitglieder {
namespace {

[[noreturn]] void FalscheArt(std::string_view name, std::string_view erwartet) {
    throw JsonFormFehler("Der Wert von „" + std::string(name) + "“ ist " + std::string(erwartet) + ".");
}

} // namespace

nlohmann::json Parsen(std::string_view text) {
    try {
        // The handler for parse_error must stay first: it derives from the library's general
        // exception, and the byte offset would otherwise be lost.
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& fehler) {
        // The library's message quotes the text it last read, which may be part of a password.
        throw JsonFormFehler("Kein gültiges JSON (Fehler an Byte " + std::to_string(fehler.byte) + ").");
    } catch (const nlohmann::json::exception&) {
        // A number beyond the range of a double ends parsing with another kind of error.
        throw JsonFormFehler("Kein gültiges JSON (Zahl außerhalb des Wertebereichs).");
    }
}

// The returned pointer points into the given object, so it is valid only while that object lives
// unchanged.
const nlohmann::json* Wert(const nlohmann::json& objekt, std::string_view name) {
    const auto gefunden = objekt.find(name);
    if (gefunden == objekt.end() || gefunden->is_null())
        return nullptr;
    return &*gefunden;
}

std::optional<std::string> Text(const nlohmann::json& objekt, std::string_view name) {
    const auto* wert = Wert(objekt, name);
    if (!wert)
        return std::nullopt;
    if (!wert->is_string())
        FalscheArt(name, "kein Text");
    return wert->get<std::string>();
}

// Gives none instead of throwing, which leaves the error message to the caller. Numbers written
// with a fraction or exponent, such as 27017.0, are floating point to the library and give none as
// well.
std::optional<std::int32_t> AlsZahl(const nlohmann::json& wert) {
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    // The unsigned test comes first because is_number_integer is also true for unsigned values,
    // and a huge one read as signed could turn negative. So 3000000000 exceeds 2147483647 and
    // gives none rather than a wrapped number.
    if (wert.is_number_unsigned()) {
        const auto zahl = wert.get<std::uint64_t>();
        if (zahl <= static_cast<std::uint64_t>(max))
            return static_cast<std::int32_t>(zahl);
    } else if (wert.is_number_integer()) {
        const auto zahl = wert.get<std::int64_t>();
        if (zahl >= min && zahl <= max)
            return static_cast<std::int32_t>(zahl);
    }
    return std::nullopt;
}

std::optional<std::int32_t> Zahl(const nlohmann::json& objekt, std::string_view name) {
    const auto* wert = Wert(objekt, name);
    if (!wert)
        return std::nullopt;
    const auto zahl = AlsZahl(*wert);
    if (!zahl)
        FalscheArt(name, "keine ganze Zahl mit 32 Bit");
    return zahl;
}

std::optional<bool> Wahrheitswert(const nlohmann::json& objekt, std::string_view name) {
    const auto* wert = Wert(objekt, name);
    if (!wert)
        return std::nullopt;
    if (!wert->is_boolean())
        FalscheArt(name, "weder true noch false");
    return wert->get<bool>();
}

// A null result means absent or null; a member of another kind throws, so a non-null result can be
// searched for members without a further test.
const nlohmann::json* Objekt(const nlohmann::json& objekt, std::string_view name) {
    const auto* wert = Wert(objekt, name);
    if (wert && !wert->is_object())
        FalscheArt(name, "kein Objekt");
    return wert;
}

} // namespace Ordavin::Kern::Einstellungen::JsonMitglieder
