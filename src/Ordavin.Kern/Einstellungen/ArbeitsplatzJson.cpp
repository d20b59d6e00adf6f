/*
 * Converts workstation settings to indented JSON and back, with one write and one read helper per
 * nested object. Reading starts from default-constructed settings and overwrites only what the
 * text supplies, so a file with few members still gives complete settings. Malformed content is
 * reported by exception, and the caller then receives no half-filled result. Member names are
 * spelled out separately on both sides and must stay the same in both.
 */
#include "ArbeitsplatzJson.h"

#include "JsonMitglieder.h"

#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Text.h>
#include <nlohmann/json.hpp>

namespace Ordavin::Kern::Einstellungen {
namespace {

using Gdt::GdtZeichensatz;
using Velmora::Core::JsonWriter;

// An unset value leaves out name and value together, while an empty string is written as "", so
// the two remain distinct in the file.
void TextSchreiben(JsonWriter& w, std::string_view name, const std::optional<std::string>& wert) {
    if (wert)
        w.Name(name).String(*wert);
}

// A known value is written by name, any other as its number, which ZeichensatzLesen accepts again.
void ZeichensatzSchreiben(JsonWriter& w, GdtZeichensatz zeichensatz) {
    const auto zahl = static_cast<std::int32_t>(zeichensatz);
    w.Name("Zeichensatz");
    if (Velmora::Core::EnumFromNumber<GdtZeichensatz>(zahl))
        w.String(Velmora::Core::EnumName(zeichensatz));
    else
        w.Int(zahl);
}

// KennwortGeschuetzt is written exactly as held; nothing is protected or unprotected here.
void ZugangSchreiben(JsonWriter& w, const DatenbankZugang& zugang) {
    w.BeginObject();
    w.Name("Server").String(zugang.Server);
    w.Name("Port").Int(zugang.Port);
    TextSchreiben(w, "Benutzer", zugang.Benutzer);
    TextSchreiben(w, "KennwortGeschuetzt", zugang.KennwortGeschuetzt);
    w.Name("Datenbankname").String(zugang.Datenbankname);
    w.EndObject();
}

void GdtSchreiben(JsonWriter& w, const GdtEinstellungen& gdt) {
    w.BeginObject();
    TextSchreiben(w, "Importdatei", gdt.Importdatei);
    TextSchreiben(w, "Exportdatei", gdt.Exportdatei);
    ZeichensatzSchreiben(w, gdt.Zeichensatz);
    w.Name("ImportdateiLoeschen").Bool(gdt.ImportdateiLoeschen);
    w.Name("GdtId").String(gdt.GdtId);
    w.EndObject();
}

// Assigns only what the object holds, so that everything else keeps the default it already has.
template <typename T> void Uebernehmen(T& ziel, std::optional<T> wert) {
    if (wert)
        ziel = std::move(*wert);
}
// For fields that are optional themselves. The overload above cannot serve them, since its T would
// have to be both the optional and its content.
template <typename T> void Uebernehmen(std::optional<T>& ziel, std::optional<T> wert) {
    if (wert)
        ziel = std::move(wert);
}

// Accepts a name or a number. An empty result leaves the default of GdtEinstellungen in place.
std::optional<GdtZeichensatz> ZeichensatzLesen(const nlohmann::json& objekt) {
    const auto* wert = JsonMitglieder::Wert(objekt, "Zeichensatz");
    if (!wert)
        return std::nullopt;
    if (wert->is_string()) {
        const auto& text = wert->get_ref<const std::string&>();
        // Names match without regard to ASCII letter case. An unknown name is an error, in
        // contrast to an unknown number, because the enumeration could not hold it for saving.
        for (const auto& [zeichensatz, name] : Velmora::Core::EnumNames<GdtZeichensatz>::Values)
            if (Velmora::Core::Text::EqualsIgnoreAsciiCase(text, name))
                return zeichensatz;
        throw JsonFormFehler("„Zeichensatz“ nennt keinen bekannten Zeichensatz.");
    }
    // A number outside the enumeration is kept as it is, so that saving gives the file back unchanged;
    // the GDT encoding reads it as code page 437.
    if (const auto zahl = JsonMitglieder::AlsZahl(*wert))
        return static_cast<GdtZeichensatz>(*zahl);
    throw JsonFormFehler("Der Wert von „Zeichensatz“ ist weder ein Name noch eine ganze Zahl.");
}

// Every member may be absent; the default of DatenbankZugang then stays.
DatenbankZugang ZugangLesen(const nlohmann::json& objekt) {
    DatenbankZugang zugang;
    Uebernehmen(zugang.Server, JsonMitglieder::Text(objekt, "Server"));
    Uebernehmen(zugang.Port, JsonMitglieder::Zahl(objekt, "Port"));
    Uebernehmen(zugang.Benutzer, JsonMitglieder::Text(objekt, "Benutzer"));
    Uebernehmen(zugang.KennwortGeschuetzt, JsonMitglieder::Text(objekt, "KennwortGeschuetzt"));
    Uebernehmen(zugang.Datenbankname, JsonMitglieder::Text(objekt, "Datenbankname"));
    return zugang;
}

GdtEinstellungen GdtLesen(const nlohmann::json& objekt) {
    GdtEinstellungen gdt;
    Uebernehmen(gdt.Importdatei, JsonMitglieder::Text(objekt, "Importdatei"));
    Uebernehmen(gdt.Exportdatei, JsonMitglieder::Text(objekt, "Exportdatei"));
    Uebernehmen(gdt.Zeichensatz, ZeichensatzLesen(objekt));
    Uebernehmen(gdt.ImportdateiLoeschen, JsonMitglieder::Wahrheitswert(objekt, "ImportdateiLoeschen"));
    Uebernehmen(gdt.GdtId, JsonMitglieder::Text(objekt, "GdtId"));
    return gdt;
}

} // namespace

// Datenbank appears only once it is set, whereas Gdt is always written, even with nothing but
// defaults. The computed Name and IstEingerichtet are left out, as they follow from the other
// members.
std::string ArbeitsplatzJson::Schreiben(const ArbeitsplatzEinstellungen& einstellungen) {
    JsonWriter w(JsonWriter::Layout::Indented);
    w.BeginObject();
    w.Name("Format").Int(einstellungen.Format);
    TextSchreiben(w, "Arbeitsplatzname", einstellungen.Arbeitsplatzname);
    if (einstellungen.Datenbank) {
        w.Name("Datenbank");
        ZugangSchreiben(w, *einstellungen.Datenbank);
    }
    w.Name("Gdt");
    GdtSchreiben(w, einstellungen.Gdt);
    TextSchreiben(w, "PraxisschluesselGeschuetzt", einstellungen.PraxisschluesselGeschuetzt);
    TextSchreiben(w, "Drucker", einstellungen.Drucker);
    TextSchreiben(w, "Druckfach", einstellungen.Druckfach);
    w.EndObject();
    return w.Take();
}

ArbeitsplatzEinstellungen ArbeitsplatzJson::Lesen(std::string_view text) {
    const auto json = JsonMitglieder::Parsen(text);
    ArbeitsplatzEinstellungen einstellungen;
    // A JSON null counts as settings without any content and gives the defaults; other values that
    // are not objects are refused below.
    if (json.is_null())
        return einstellungen;
    if (!json.is_object())
        throw JsonFormFehler("Die Einstellungen sind kein JSON-Objekt.");
    Uebernehmen(einstellungen.Format, JsonMitglieder::Zahl(json, "Format"));
    Uebernehmen(einstellungen.Arbeitsplatzname, JsonMitglieder::Text(json, "Arbeitsplatzname"));
    // Any object found here sets Datenbank, even one without a single known member, and
    // IstEingerichtet then returns true.
    if (const auto* zugang = JsonMitglieder::Objekt(json, "Datenbank"))
        einstellungen.Datenbank = ZugangLesen(*zugang);
    // GdtLesen starts from its own defaults, so a partial object replaces the whole member without
    // losing them.
    if (const auto* gdt = JsonMitglieder::Objekt(json, "Gdt"))
        einstellungen.Gdt = GdtLesen(*gdt);
    Uebernehmen(einstellungen.PraxisschluesselGeschuetzt,
                JsonMitglieder::Text(json, "PraxisschluesselGeschuetzt"));
    Uebernehmen(einstellungen.Drucker, JsonMitglieder::Text(json, "Drucker"));
    Uebernehmen(einstellungen.Druckfach, JsonMitglieder::Text(json, "Druckfach"));
    return einstellungen;
}

} // namespace Ordavin::Kern::Einstellungen
