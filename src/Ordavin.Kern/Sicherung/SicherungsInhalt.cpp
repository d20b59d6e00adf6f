/*
 * Converts the manifest of a backup archive to JSON text and back, and sums its document counts.
 * Writing emits the members in a fixed order. Reading parses the whole text first, then hands each
 * known member to a helper that checks its type before the value is taken. Bad syntax and bad
 * shape both reach the caller as std::invalid_argument, so a manifest is returned whole or not at
 * all.
 */
#include "SicherungsInhalt.h"

#include <Velmora.Core/JsonWriter.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>

namespace Ordavin::Kern::Sicherung {
namespace {

using nlohmann::json;

void FalscheForm(std::string_view mitglied) {
    throw std::invalid_argument("Das Mitglied „" + std::string(mitglied) +
                                "“ der Sicherungsangaben hat die falsche Form.");
}

// Numbers must be JSON numbers with an integer value; text that looks like a number is refused.
std::int64_t Ganzzahl(const json& wert, std::string_view mitglied, std::int64_t kleinste,
                      std::int64_t groesste) {
    // The parser stores integers without a minus sign as unsigned, so they are compared as
    // unsigned before the cast: 9223372036854775808 is refused instead of turning negative. The
    // lower limit is not tested in this branch, which is enough only while callers pass a minimum
    // of zero or less.
    if (wert.is_number_integer() && wert.is_number_unsigned()) {
        const auto zahl = wert.get<std::uint64_t>();
        if (zahl > static_cast<std::uint64_t>(groesste))
            FalscheForm(mitglied);
        return static_cast<std::int64_t>(zahl);
    }
    // A number written as 1.0 or 1e3 is parsed as floating point and refused here, and so is an
    // integer too large for 64 bits.
    if (!wert.is_number_integer())
        FalscheForm(mitglied);
    const auto zahl = wert.get<std::int64_t>();
    if (zahl < kleinste || zahl > groesste)
        FalscheForm(mitglied);
    return zahl;
}

std::string Text(const json& wert, std::string_view mitglied) {
    if (!wert.is_string())
        FalscheForm(mitglied);
    return wert.get<std::string>();
}

// Only a JSON null becomes an empty optional; an empty string stays a value of its own.
std::optional<std::string> TextOderNull(const json& wert, std::string_view mitglied) {
    if (wert.is_null())
        return std::nullopt;
    return Text(wert, mitglied);
}

} // namespace

std::int64_t SicherungsInhalt::Dokumente() const {
    // The 64-bit start value sets the type in which std::accumulate keeps the sum; a plain 0 would
    // cut it to int after each step. Without collections the result is 0.
    return std::accumulate(Sammlungen.begin(), Sammlungen.end(), std::int64_t{0},
                           [](std::int64_t summe, const auto& eintrag) { return summe + eintrag.second; });
}

std::string SicherungJson::Schreiben(const SicherungsInhalt& inhalt) {
    Velmora::Core::JsonWriter w(Velmora::Core::JsonWriter::Layout::Indented);
    // An unset value is written as null, not left out, so Lesen gives back an empty optional and
    // the round trip keeps the two cases apart.
    const auto textOderNull = [&](const std::optional<std::string>& t) {
        if (t)
            w.String(*t);
        else
            w.Null();
    };
    w.BeginObject();
    w.Name("Art").String(inhalt.Art);
    w.Name("Format").Int(inhalt.Format);
    w.Name("Zeit").String(inhalt.Zeit);
    w.Name("Version");
    textOderNull(inhalt.Version);
    w.Name("Rechner");
    textOderNull(inhalt.Rechner);
    w.Name("Datenbank").String(inhalt.Datenbank);
    w.Name("Sammlungen").BeginObject();
    for (const auto& [name, anzahl] : inhalt.Sammlungen)
        w.Name(name).Int(anzahl);
    w.EndObject();
    w.EndObject();
    return w.Take();
}

std::optional<SicherungsInhalt> SicherungJson::Lesen(std::string_view text) {
    json wurzel;
    try {
        wurzel = json::parse(text);
    } catch (const json::exception& fehler) {
        // Translates the library's exception so that callers need not know the JSON library.
        throw std::invalid_argument(fehler.what());
    }
    if (wurzel.is_null())
        return std::nullopt;
    if (!wurzel.is_object())
        FalscheForm("(Wurzel)");
    SicherungsInhalt inhalt;
    // Unknown names are skipped, and a missing member keeps its default. Art and Format are taken
    // as found; comparing them with what the program supports is left to the caller. The limits
    // given for Format make its narrowing cast lossless: 2147483648 throws.
    for (const auto& [name, wert] : wurzel.items()) {
        if (name == "Art")
            inhalt.Art = Text(wert, name);
        else if (name == "Format")
            inhalt.Format =
                static_cast<std::int32_t>(Ganzzahl(wert, name, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
        else if (name == "Zeit")
            inhalt.Zeit = Text(wert, name);
        else if (name == "Version")
            inhalt.Version = TextOderNull(wert, name);
        else if (name == "Rechner")
            inhalt.Rechner = TextOderNull(wert, name);
        else if (name == "Datenbank")
            inhalt.Datenbank = Text(wert, name);
        else if (name == "Sammlungen") {
            if (!wert.is_object())
                FalscheForm(name);
            // A bad count is reported under "Sammlungen", not under the name of its collection.
            // Negative counts pass.
            for (const auto& [sammlung, anzahl] : wert.items())
                inhalt.Sammlungen[sammlung] = Ganzzahl(anzahl, name, std::numeric_limits<std::int64_t>::min(),
                                                       std::numeric_limits<std::int64_t>::max());
        }
    }
    return inhalt;
}

} // namespace Ordavin::Kern::Sicherung
