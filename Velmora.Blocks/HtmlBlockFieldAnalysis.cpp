/*
 * Collects the places that share a name into one field, whose name and kind the first place
 * decides. BuildFields works with pointers into the caller's places and copies what a field keeps,
 * so the result does not depend on them. Diagnose then holds the whole group against the decided
 * kind and joins its sentences in a fixed order.
 */
#include "HtmlBlockFieldScanner.h"
#include "InvariantCase.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <unordered_map>

// Grouping the scanner's places into fields, with the German diagnostics an editor shows for each.
namespace Velmora::Blocks {
namespace {

using Kind = HtmlBlockFieldKind;
using Use = HtmlBlockFieldUse;
using Place = HtmlBlockFields::Place;

bool AnyUse(const std::vector<const Place*>& places, std::initializer_list<Use> uses) {
    return std::any_of(places.begin(), places.end(), [&](const Place* place) {
        return std::find(uses.begin(), uses.end(), place->Use) != uses.end();
    });
}

// `places` must not be empty; BuildFields ensures this by adding a place to each group as soon as
// it creates one.
std::optional<std::string> Diagnose(const std::vector<const Place*>& places, Kind kind) {
    const auto& first = *places.front();
    std::vector<std::string> sentences;
    if (!first.Kind)
        sentences.push_back(
            "Unbekannte Art „" + first.KindText.value_or("") +
            "“: Das Feld gilt als eine Zeile. Möglich sind Text, Liste, Link, Datum und Bild.");
    // A later place without a kind, or with an empty one, conflicts with nothing.
    const bool conflicting = std::any_of(places.begin() + 1, places.end(), [&](const Place* place) {
        // An unrecognised kind counts as Line here too: it conflicts with a first place of kind
        // Link, but not with one of kind Line.
        return !IsBlank(place->KindText) && place->Kind.value_or(Kind::Line) != kind;
    });
    if (conflicting)
        sentences.push_back("Das Feld steht mehrmals mit verschiedener Art; es gilt die erste („" +
                            std::string(HtmlBlockFields::KindName(kind)) + "“).");
    std::vector<std::string_view> reasons;
    for (const auto* place : places) {
        if (place->Use != Use::None || !place->Reason)
            continue;
        // Places that share a reason give one sentence, not one each.
        if (std::find(reasons.begin(), reasons.end(), *place->Reason) != reasons.end())
            continue;
        reasons.push_back(*place->Reason);
        sentences.push_back("Es steht " + *place->Reason + "; dort wird nichts eingesetzt.");
    }
    if (kind == Kind::Image && AnyUse(places, {Use::Text, Use::Attribute}))
        sentences.push_back("Ein Bild-Feld wirkt nur als Adresse eines Bildes, z. B. <img src=\"[[" +
                            first.Name + ": Bild]]\">.");
    // This check and the next do not exclude each other: a Date field that starts both a link
    // address and an image address gets both sentences.
    if (kind != Kind::Link && AnyUse(places, {Use::LinkAddress}))
        sentences.push_back("Es steht am Anfang einer Link-Adresse: Bitte die Art „Link“ angeben, z. B. [[" +
                            first.Name + ": Link]].");
    if (kind != Kind::Image && AnyUse(places, {Use::ImageAddress}))
        sentences.push_back("Es steht am Anfang einer Bildadresse: Bitte die Art „Bild“ angeben, z. B. [[" +
                            first.Name + ": Bild]].");
    if (sentences.empty())
        return std::nullopt;
    std::string problem;
    for (const auto& sentence : sentences)
        problem += (problem.empty() ? "" : " ") + sentence;
    return problem;
}

} // namespace

HtmlBlockFieldMap HtmlBlockFields::BuildFields(const std::vector<Place>& places) {
    // Groups by name ignoring case, in the order of their first place.
    std::vector<std::vector<const Place*>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (const auto& place : places) {
        // groups.size() is the index the new group is about to get, so the group must be added
        // before the next name. Names "Titel", "Datum", "TITEL" go to groups 0, 1, 0.
        const auto [it, added] = groupOf.try_emplace(UpperInvariant(place.Name), groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(&place);
    }

    HtmlBlockFieldMap fields;
    for (const auto& group : groups) {
        const auto& first = *group.front();
        HtmlBlockField field;
        field.Name = first.Name;
        field.Kind = first.Kind.value_or(Kind::Line);
        for (const auto* place : group) {
            field.Places.push_back({place->Index, place->Length, place->Use, place->Attribute});
            // The field's kind counts, not the place's own, and a single repeatable place with a
            // use is enough.
            if (field.Kind == Kind::List && place->Use != Use::None && place->Repeat)
                field.Repeats = true;
        }
        field.Problem = Diagnose(group, field.Kind);
        // The name is copied out first, because the order in which arguments are evaluated is
        // unspecified and the field may already have been moved from.
        auto name = field.Name;
        fields.Set(std::move(name), std::move(field));
    }
    return fields;
}

} // namespace Velmora::Blocks
