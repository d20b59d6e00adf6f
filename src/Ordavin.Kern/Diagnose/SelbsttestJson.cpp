/*
 * Turns a self-test report into JSON text and back. Writing goes through the record-based Velmora
 * writer; reading parses an nlohmann tree and copies it member by member into a default-built
 * report, so the names looked up here have to match the record's.
 */
#include "SelbsttestJson.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace Ordavin::Kern::Diagnose {
namespace {

using nlohmann::json;

// Null counts as absent: get<std::string> on a null would throw, while a report may well contain
// null for a missing value.
template <typename T> void Nimm(const json& objekt, const char* name, T& ziel) {
    if (const auto it = objekt.find(name); it != objekt.end() && !it->is_null())
        ziel = it->get<T>();
}

SelbsttestPruefung PruefungLesen(const json& objekt) {
    SelbsttestPruefung pruefung;
    Nimm(objekt, "Name", pruefung.Name);
    Nimm(objekt, "Ok", pruefung.Ok);
    Nimm(objekt, "Meldung", pruefung.Meldung);
    Nimm(objekt, "Millisekunden", pruefung.Millisekunden);
    return pruefung;
}

} // namespace

std::string SelbsttestJson::Schreiben(const SelbsttestBericht& bericht) {
    Velmora::Core::JsonWriter writer(Velmora::Core::JsonWriter::Layout::Indented);
    Velmora::Core::WriteJson(writer, bericht);
    return writer.Take();
}

std::optional<SelbsttestBericht> SelbsttestJson::Lesen(std::string_view text) {
    const json wurzel = json::parse(text);
    // Only the JSON literal null ends here; an empty text has already failed in parse.
    if (wurzel.is_null())
        return std::nullopt;
    if (!wurzel.is_object())
        throw std::invalid_argument("Der Selbsttestbericht ist kein JSON-Objekt.");
    SelbsttestBericht bericht;
    if (const auto it = wurzel.find("Version"); it != wurzel.end() && !it->is_null())
        bericht.Version = it->get<std::string>();
    if (const auto it = wurzel.find("Zeit"); it != wurzel.end() && !it->is_null()) {
        const auto zeit = SelbsttestZeit::AusText(it->get<std::string>());
        if (!zeit)
            throw std::invalid_argument("Die Zeit des Selbsttestberichts ist unlesbar: " +
                                        it->get<std::string>());
        bericht.Zeit = *zeit;
    }
    Nimm(wurzel, "Ok", bericht.Ok);
    // get_ref throws unless the member is an array; iterating the json value directly would also
    // accept an object and run through its values.
    if (const auto it = wurzel.find("Pruefungen"); it != wurzel.end() && !it->is_null())
        for (const auto& eintrag : it->get_ref<const json::array_t&>())
            bericht.Pruefungen.push_back(PruefungLesen(eintrag));
    return bericht;
}

} // namespace Ordavin::Kern::Diagnose
