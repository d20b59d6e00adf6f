/*
 * Turns layout scripts and clipboard envelopes into JSON and back. Reading first parses the whole
 * text into a JsonValue tree, then LiesNode and LiesListe call each other to build the nodes;
 * writing mirrors this with SchreibeNode and SchreibeListe. Member names and enum names are
 * matched without regard to ASCII case, and unknown members are skipped. Content that does not fit
 * ends in a LayoutScriptJsonFehler, thrown through Fehler. Both formats share the nesting limit
 * set in Dokument, from which MaxKnotenebenen derives how many levels of nodes fit.
 */
#include "LayoutScriptJson.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

namespace Velmora::PrintDesigner::Core::Dsl {
namespace {

using Velmora::Core::JsonValue;
using Velmora::Core::JsonWriter;

// Marked noreturn, so functions that return a value can end with this call.
[[noreturn]] void Fehler(const std::string& was) {
    throw LayoutScriptJsonFehler(was);
}

bool NameIst(std::string_view name, std::string_view erwartet) {
    return Velmora::Core::Text::EqualsIgnoreAsciiCase(name, erwartet);
}

std::int32_t LiesInt32(const JsonValue& wert, std::string_view wofuer) {
    if (!wert.IsNumber())
        Fehler(std::string(wofuer) + " ist keine Zahl");
    std::int32_t zahl = 0;
    const auto* ende = wert.text.data() + wert.text.size();
    const auto [stelle, fehler] = std::from_chars(wert.text.data(), ende, zahl);
    // The whole text must be used up: "1.5" and "1e3" stop early and are refused, and 3000000000
    // is out of range.
    if (fehler != std::errc() || stelle != ende)
        Fehler(std::string(wofuer) + " ist keine ganze 32-Bit-Zahl: " + wert.text);
    return zahl;
}

/// Decimal exponent of the leading digit of a JSON number: 2 for 123, -3 for 0.00123.
long long Groessenordnung(std::string_view zahl) {
    if (!zahl.empty() && zahl.front() == '-')
        zahl.remove_prefix(1);
    const auto e = zahl.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        auto teil = zahl.substr(e + 1);
        const bool negativ = !teil.empty() && teil.front() == '-';
        if (!teil.empty() && (teil.front() == '-' || teil.front() == '+'))
            teil.remove_prefix(1);
        // The cap at one billion keeps a very long exponent from overflowing; the sign of the
        // result is all the caller needs.
        for (const char c : teil)
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negativ)
            exponent = -exponent;
        zahl = zahl.substr(0, e);
    }
    const auto punkt = zahl.find('.');
    const auto ganz = zahl.substr(0, punkt);
    // JSON allows no leading zeros, so any other integer part starts with the leading digit: "123"
    // has three digits and gives 2.
    if (ganz != "0")
        return exponent + static_cast<long long>(ganz.size()) - 1;
    const auto bruch = punkt == std::string_view::npos ? std::string_view{} : zahl.substr(punkt + 1);
    const auto erste = bruch.find_first_not_of('0');
    if (erste == std::string_view::npos)
        return 0;
    // Counts the zeros after the point: "0.00123" has two, giving 0 - 2 - 1 = -3.
    return exponent - static_cast<long long>(erste) - 1;
}

double LiesDouble(const JsonValue& wert) {
    if (!wert.IsNumber())
        Fehler("NumberValue ist keine Zahl");
    double zahl = 0;
    const auto* ende = wert.text.data() + wert.text.size();
    const auto [stelle, fehler] = std::from_chars(wert.text.data(), ende, zahl);
    // from_chars reports the same error for too large and too small and leaves zahl unset, so the
    // magnitude decides: 1e-400 gives -400 and reads as zero, 1e400 gives 400 and is refused
    // below. The sign of the zero is kept.
    if (fehler == std::errc::result_out_of_range && stelle == ende && Groessenordnung(wert.text) < 0)
        return wert.text.front() == '-' ? -0.0 : 0.0; // too small for a double: it reads as zero
    if (fehler != std::errc() || stelle != ende || !std::isfinite(zahl))
        Fehler("NumberValue ist zu groß: " + wert.text);
    return zahl;
}

template <Velmora::Core::NamedEnum E> E LiesEnum(const JsonValue& wert, std::string_view wofuer) {
    // A number is taken without checking that it names a value, so one that is unknown here
    // survives reading and writing. An unknown name is an error, as there is no value to keep it
    // in.
    if (wert.IsNumber())
        return static_cast<E>(LiesInt32(wert, wofuer));
    if (!wert.IsString())
        Fehler(std::string(wofuer) + " ist weder Name noch Zahl");
    for (const auto& [wert2, name] : Velmora::Core::EnumNames<E>::Values)
        if (NameIst(wert.text, name))
            return wert2;
    Fehler(std::string(wofuer) + " unbekannt: " + wert.text);
}

std::optional<std::string> LiesText(const JsonValue& wert) {
    if (wert.IsNull())
        return std::nullopt;
    if (!wert.IsString())
        Fehler("TextValue ist kein Text");
    return wert.text;
}

std::optional<std::vector<std::uint8_t>> LiesBytes(const JsonValue& wert) {
    if (wert.IsNull())
        return std::nullopt;
    if (!wert.IsString())
        Fehler("ByteValue ist kein Text");
    auto bytes = Velmora::Core::Base64::Decode(wert.text);
    if (!bytes)
        Fehler("ByteValue ist kein Base64");
    return bytes;
}

// Declared ahead because nodes and lists contain each other.
LayoutScriptNodeList LiesListe(const JsonValue& wert);

LayoutScriptNodePtr LiesNode(const JsonValue& wert) {
    if (!wert.IsObject())
        Fehler("Ein Knoten ist kein Objekt");
    // Column stays when the object has no Type.
    auto node = LayoutScriptNode::Neu(LayoutCommandType::Column);
    // Every member in order, so that a later duplicate wins, as it did when the member was set twice.
    for (const auto& [name, member] : wert.members) {
        // A NodeId in the text is not read; it falls under the skipped members.
        if (NameIst(name, "Type")) {
            node->Type = LiesEnum<LayoutCommandType>(member, "Type");
        } else if (NameIst(name, "TextValue")) {
            node->TextValue = LiesText(member);
        } else if (NameIst(name, "NumberValue")) {
            node->NumberValue = member.IsNull() ? std::nullopt : std::optional(LiesDouble(member));
        } else if (NameIst(name, "ByteValue")) {
            node->ByteValue = LiesBytes(member);
        } else if (NameIst(name, "Children")) {
            node->Children = LiesListe(member);
        }
    }
    return node;
}

LayoutScriptNodeList LiesListe(const JsonValue& wert) {
    LayoutScriptNodeList liste;
    // A null list counts as an empty one, so "Children": null is accepted.
    if (wert.IsNull())
        return liste;
    if (!wert.IsArray())
        Fehler("Eine Knotenliste ist keine Liste");
    liste.reserve(wert.elements.size());
    for (const auto& element : wert.elements)
        if (!element
                 .IsNull()) // an empty entry is no node; keeping it would only break the readers of the tree
            liste.push_back(LiesNode(element));
    return liste;
}

JsonValue LiesWurzel(std::string_view text, const LayoutScriptJsonEinstellungen& einstellungen) {
    // Parser errors become the same exception type as content errors, so callers need to catch
    // only one.
    try {
        return Velmora::Core::ReadJson(text, einstellungen.Lesen);
    } catch (const Velmora::Core::JsonReadError& fehler) {
        Fehler(fehler.what());
    }
}

template <Velmora::Core::NamedEnum E> void SchreibeEnum(JsonWriter& writer, E wert) {
    for (const auto& [wert2, name] : Velmora::Core::EnumNames<E>::Values) {
        if (wert2 == wert) {
            std::string text(name);
            // Only the first letter is lowered: RelativeItem is written as "relativeItem", which
            // LiesEnum accepts because it ignores case.
            text.front() = Velmora::Core::Text::AsciiLower(text.substr(0, 1)).front();
            writer.String(text);
            return;
        }
    }
    // A value without a name goes out as its number, the form LiesEnum takes back unchanged.
    writer.Int(static_cast<std::int32_t>(wert));
}

void SchreibeListe(JsonWriter& writer, const LayoutScriptNodeList& liste);

void SchreibeNode(JsonWriter& writer, const LayoutScriptNode& node) {
    writer.BeginObject();
    writer.Name("Type");
    SchreibeEnum(writer, node.Type);
    // Values that are not set are left out instead of written as null; both read back as not set.
    if (node.TextValue)
        writer.Name("TextValue").String(*node.TextValue);
    if (node.NumberValue)
        writer.Name("NumberValue").Double(*node.NumberValue);
    if (node.ByteValue)
        writer.Name("ByteValue").String(Velmora::Core::Base64::Encode(std::span(*node.ByteValue)));
    // Written even when empty, so the deepest node still opens one more array. MaxKnotenebenen
    // allows for it.
    writer.Name("Children");
    SchreibeListe(writer, node.Children);
    writer.EndObject();
}

void SchreibeListe(JsonWriter& writer, const LayoutScriptNodeList& liste) {
    writer.BeginArray();
    for (const auto& node : liste)
        if (node)
            SchreibeNode(writer, *node);
    writer.EndArray();
}

} // namespace

namespace LayoutScriptJson {

LayoutScriptJsonEinstellungen Dokument(bool eingerueckt) {
    LayoutScriptJsonEinstellungen einstellungen;
    einstellungen.Layout = eingerueckt ? JsonWriter::Layout::Indented : JsonWriter::Layout::Compact;
    // MaxKnotenebenen is computed from this value, so changing it changes how deep scripts may be
    // nested.
    einstellungen.Lesen.maxDepth = 64;
    einstellungen.Lesen.allowComments = false;
    einstellungen.Lesen.allowTrailingCommas = false;
    return einstellungen;
}

std::size_t MaxKnotenebenen() {
    // The outer object and its Nodes array take two levels, and each level of nodes takes two
    // more, the object and its Children array: (64 - 2) / 2 = 31.
    return (Dokument(false).Lesen.maxDepth - 2) / 2;
}

std::size_t Knotenebenen(const LayoutScriptNodeList& nodes) {
    // Without recursion: a tree of any depth is measured, also one far too deep to be read.
    std::size_t tiefste = 0;
    // Lists still to visit, each with its level, the top one being 1. The pointers refer into the
    // tree, which must not change during the walk.
    std::vector<std::pair<const LayoutScriptNodeList*, std::size_t>> offen{{&nodes, 1}};
    while (!offen.empty()) {
        // Copies the entry, since pop_back destroys it and emplace_back may move the storage.
        const auto [liste, ebene] = offen.back();
        offen.pop_back();
        for (const auto& node : *liste) {
            if (!node)
                continue;
            // Counted per node and not per list, so an empty tree gives 0 and a node with one
            // child gives 2.
            tiefste = std::max(tiefste, ebene);
            offen.emplace_back(&node->Children, ebene + 1);
        }
    }
    return tiefste;
}

LayoutScriptJsonEinstellungen Umschlag() {
    // The envelope wraps its nodes in one object and one array just as the document does, so the
    // same limit on node levels holds for both.
    return Dokument(false);
}

std::string Schreibe(const LayoutScriptDocument& document,
                     const LayoutScriptJsonEinstellungen& einstellungen) {
    JsonWriter writer(einstellungen.Layout);
    writer.BeginObject();
    writer.Name("Version").Int(document.Version);
    writer.Name("Nodes");
    SchreibeListe(writer, document.Nodes);
    writer.EndObject();
    return writer.Take();
}

std::string Schreibe(const LayoutUmschlag& umschlag, const LayoutScriptJsonEinstellungen& einstellungen) {
    JsonWriter writer(einstellungen.Layout);
    writer.BeginObject();
    // The version is written under the marker name, where LeseUmschlag looks for it.
    writer.Name("velmoraLayout").Int(umschlag.Version);
    writer.Name("Art");
    SchreibeEnum(writer, umschlag.Art);
    writer.Name("Nodes");
    SchreibeListe(writer, umschlag.Nodes);
    writer.EndObject();
    return writer.Take();
}

std::optional<LayoutScriptDocument> LeseDokument(std::string_view text,
                                                 const LayoutScriptJsonEinstellungen& einstellungen) {
    const auto wurzel = LiesWurzel(text, einstellungen);
    // The JSON text null is no error but yields no document; any other root that is not an object
    // throws.
    if (wurzel.IsNull())
        return std::nullopt;
    if (!wurzel.IsObject())
        Fehler("Ein Layout-Script ist ein Objekt");
    // Starts from the defaults, so a missing Version stays 1 and missing Nodes leave the list
    // empty.
    LayoutScriptDocument document;
    for (const auto& [name, member] : wurzel.members) {
        if (NameIst(name, "Version"))
            document.Version = LiesInt32(member, "Version");
        else if (NameIst(name, "Nodes"))
            document.Nodes = LiesListe(member);
    }
    return document;
}

std::optional<LayoutUmschlag> LeseUmschlag(std::string_view text,
                                           const LayoutScriptJsonEinstellungen& einstellungen) {
    const auto wurzel = LiesWurzel(text, einstellungen);
    if (wurzel.IsNull())
        return std::nullopt;
    if (!wurzel.IsObject())
        Fehler("Ein Umschlag ist ein Objekt");
    LayoutUmschlag umschlag;
    // As in a node, members are applied in order and a repeated one replaces the earlier value.
    for (const auto& [name, member] : wurzel.members) {
        if (NameIst(name, "velmoraLayout"))
            umschlag.Version = LiesInt32(member, "velmoraLayout");
        else if (NameIst(name, "Art"))
            umschlag.Art = LiesEnum<LayoutKopieArt>(member, "Art");
        else if (NameIst(name, "Nodes"))
            umschlag.Nodes = LiesListe(member);
    }
    return umschlag;
}

} // namespace LayoutScriptJson

} // namespace Velmora::PrintDesigner::Core::Dsl
