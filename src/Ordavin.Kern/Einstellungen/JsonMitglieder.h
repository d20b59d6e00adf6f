#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// Typed reading of the members of a JSON object for the settings file and the setup code. Both read
// tolerantly in the same way: names match with exact letter case, an absent member or one holding null
// leaves its default, and a value of another kind is a JsonFormFehler.
namespace Ordavin::Kern::Einstellungen::JsonMitglieder {

/// The value of a whole JSON text (strict syntax, UTF-8). Throws JsonFormFehler.
nlohmann::json Parsen(std::string_view text);

/// Throws JsonFormFehler when the value is no string.
std::optional<std::string> Text(const nlohmann::json& objekt, std::string_view name);
/// Throws JsonFormFehler when the value is no integer number in the range of 32 bits.
std::optional<std::int32_t> Zahl(const nlohmann::json& objekt, std::string_view name);
/// Throws JsonFormFehler when the value is neither true nor false.
std::optional<bool> Wahrheitswert(const nlohmann::json& objekt, std::string_view name);
/// The member's object, or nullptr. Throws JsonFormFehler when the value is no object.
const nlohmann::json* Objekt(const nlohmann::json& objekt, std::string_view name);
/// The member's value of whatever kind, or nullptr.
const nlohmann::json* Wert(const nlohmann::json& objekt, std::string_view name);

/// The number when `wert` is an integer number in the range of 32 bits.
std::optional<std::int32_t> AlsZahl(const nlohmann::json& wert);

} // namespace Ordavin::Kern::Einstellungen::JsonMitglieder
