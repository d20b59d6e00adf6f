/*
 * Maps a setup code to a JSON object with one-letter keys and back. Reading leaves parsing and
 * type checks to JsonMitglieder, whose JsonFormFehler passes through to the caller; ranges and a
 * missing server are not judged here.
 */
#include "EinrichtungscodeJson.h"

#include "JsonMitglieder.h"

#include <Velmora.Core/JsonWriter.h>
#include <nlohmann/json.hpp>

namespace Ordavin::Kern::Einstellungen {

std::string EinrichtungscodeJson::Schreiben(const Einrichtungscode& code) {
    Velmora::Core::JsonWriter w;
    w.BeginObject();
    w.Name("s").String(code.Server);
    w.Name("p").Int(code.Port);
    w.Name("d").String(code.Datenbankname);
    if (code.Benutzer)
        w.Name("u").String(*code.Benutzer);
    if (code.Kennwort)
        w.Name("k").String(*code.Kennwort);
    if (code.Praxisschluessel)
        w.Name("x").String(*code.Praxisschluessel);
    w.EndObject();
    return w.Take();
}

std::optional<Einrichtungscode> EinrichtungscodeJson::Lesen(std::string_view text) {
    const auto json = JsonMitglieder::Parsen(text);
    // Kept apart from a malformed text: Einrichtungscode::Lesen treats none like a missing server,
    // not like unreadable content.
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        throw JsonFormFehler("Der Inhalt ist kein JSON-Objekt.");
    Einrichtungscode code;
    if (auto server = JsonMitglieder::Text(json, "s"))
        code.Server = std::move(*server);
    if (const auto port = JsonMitglieder::Zahl(json, "p"))
        code.Port = *port;
    if (auto datenbank = JsonMitglieder::Text(json, "d"))
        code.Datenbankname = std::move(*datenbank);
    // Assigned without a test because their default is none anyway, whereas the database name
    // above must keep "ordavin" when its key is absent.
    code.Benutzer = JsonMitglieder::Text(json, "u");
    code.Kennwort = JsonMitglieder::Text(json, "k");
    code.Praxisschluessel = JsonMitglieder::Text(json, "x");
    return code;
}

} // namespace Ordavin::Kern::Einstellungen
