/*
 * Checks a node tree against tables of which type may stand directly under which parent,
 * collecting issues instead of stopping at the first. RegelFuer supplies the rules, the tables are
 * built from it on first use, and GefundeneRegel looks them up. ValidateNodes walks depth first
 * and carries the parent type and a path down with it. For the top level and the slots it first
 * looks at how many content nodes there are, then it holds each child against the parent's rule.
 * Children of a misplaced node are still visited, so one mistake can yield several issues.
 */
#include "LayoutScriptRules.h"

#include <algorithm>
#include <map>

namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptRules {
namespace {

using enum LayoutCommandType;

// AlleTypen counts from 0 up to this value, so it has to be the highest-numbered type: one
// numbered above it would get no entry in the tables.
constexpr LayoutCommandType LetzterTyp = Baustein;

std::vector<LayoutCommandType> AlleTypen() {
    std::vector<LayoutCommandType> typen;
    for (std::int32_t n = 0; n <= static_cast<std::int32_t>(LetzterTyp); ++n)
        typen.push_back(static_cast<LayoutCommandType>(n));
    return typen;
}

std::vector<LayoutCommandType> ContentUndModifier() {
    // Content types are listed by hand, so a new one has to be added here to be allowed in a slot;
    // modifiers are picked up through IstModifier.
    std::vector<LayoutCommandType> typen{Column, Row, Text, Image, Line, Baustein};
    for (const auto typ : AlleTypen())
        if (IstModifier(typ))
            typen.push_back(typ);
    return typen;
}

LayoutScriptNodeRule RegelFuer(LayoutCommandType parent) {
    switch (parent) {
    case Column:
        return {parent, {Item}, true};
    case Row:
        return {parent, {RelativeItem, ConstantItem, AutoItem}, true};
    case Item:
    case RelativeItem:
    case ConstantItem:
    case AutoItem:
        return {parent, ContentUndModifier(), true};
    // Text, images, lines and modifiers end up here: they take no children, so a node below one of
    // them is an issue.
    default:
        return {parent, {}, false};
    }
}

// The top-level rule is kept beside the map because it has no parent type to serve as a key.
struct Tabellen {
    LayoutScriptNodeRule Wurzel{std::nullopt, ContentUndModifier(), true};
    std::map<LayoutCommandType, LayoutScriptNodeRule> Regeln;
    std::vector<LayoutScriptNodeRule> Uebersicht;

    Tabellen() {
        for (auto& [typ, regel] : BuildRuleMap())
            Regeln.emplace(typ, std::move(regel));
        Uebersicht = BuildOverview();
    }
};

const Tabellen& Tabellen_() {
    // The language guarantees that a local static is initialised once, even when several threads
    // make the first call together.
    static const Tabellen tabellen;
    return tabellen;
}

// The pointer leads into the static tables and stays valid; it is null for a number outside them,
// which GetRule turns into a rule that allows nothing.
const LayoutScriptNodeRule* GefundeneRegel(std::optional<LayoutCommandType> parent) {
    const auto& tabellen = Tabellen_();
    if (!parent)
        return &tabellen.Wurzel;
    const auto it = tabellen.Regeln.find(*parent);
    return it == tabellen.Regeln.end() ? nullptr : &it->second;
}

std::string TypName(LayoutCommandType typ) {
    return Velmora::Core::EnumName(typ);
}

} // namespace

LayoutScriptValidationResult Validate(const LayoutScriptDocument* document) {
    LayoutScriptValidationResult result;
    if (document != nullptr)
        ValidateNodes(document->Nodes, std::nullopt, "$", result.Issues);
    return result;
}

LayoutScriptValidationResult Validate(const LayoutScriptDocument& document) {
    return Validate(&document);
}

void ValidateNodes(const LayoutScriptNodeList& nodes, std::optional<LayoutCommandType> parent,
                   const std::string& path, std::vector<LayoutScriptValidationIssue>& issues) {
    if (IsSlotParent(parent)) {
        std::vector<const LayoutScriptNode*> content;
        for (const auto& node : nodes)
            if (node && IstContent(node->Type))
                content.push_back(node.get());
        // One issue per list, however many surplus content nodes there are; it names the second
        // one as the child.
        if (content.size() >= 2) {
            issues.push_back(
                {path, parent, content[1]->Type,
                 "Ungueltige Struktur bei " + path +
                     ": Es ist nur ein Content-Node erlaubt (column, row, text, image oder line)."});
        } else if (content.empty() && !nodes.empty() && nodes.front()) {
            // A slot with no nodes at all passes; one that has nodes but no content among them is
            // reported through its first node.
            issues.push_back({path, parent, nodes.front()->Type,
                              "Ungueltige Struktur bei " + path +
                                  ": Es fehlt ein Content-Node (column, row, text, image oder line)."});
        }
    }

    const auto* regel = GefundeneRegel(parent);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        if (!node)
            continue;
        const auto name = TypName(node->Type);
        // The index is the place in the whole list, not among nodes of the same type: a Text after
        // two modifiers at the top level is $/Text[2].
        const auto childPath = path + "/" + name + "[" + std::to_string(i) + "]";
        const bool erlaubt = regel != nullptr && std::ranges::find(regel->AllowedChildTypes, node->Type) !=
                                                     regel->AllowedChildTypes.end();
        if (!erlaubt) {
            std::string liste;
            if (regel == nullptr || regel->AllowedChildTypes.empty()) {
                liste = "keine";
            } else {
                for (const auto typ : regel->AllowedChildTypes) {
                    if (!liste.empty())
                        liste += ", ";
                    liste += TypName(typ);
                }
            }
            issues.push_back({childPath, parent, node->Type,
                              "Ungueltige Struktur bei " + childPath + ": '" + name + "' ist unter '" +
                                  GetParentLabel(parent) + "' nicht erlaubt. Erlaubt: " + liste + "."});
        }
        ValidateNodes(node->Children, node->Type, childPath, issues);
    }
}

LayoutScriptNodeRule GetRule(std::optional<LayoutCommandType> parent) {
    if (const auto* regel = GefundeneRegel(parent))
        return *regel;
    return {parent, {}, false};
}

bool IsSlotParent(std::optional<LayoutCommandType> parent) {
    return !parent || *parent == Item || *parent == RelativeItem || *parent == ConstantItem ||
           *parent == AutoItem;
}

std::string GetParentLabel(std::optional<LayoutCommandType> parent) {
    return parent ? TypName(*parent) : "Root";
}

std::vector<std::pair<LayoutCommandType, LayoutScriptNodeRule>> BuildRuleMap() {
    std::vector<std::pair<LayoutCommandType, LayoutScriptNodeRule>> map;
    for (const auto typ : AlleTypen())
        map.emplace_back(typ, RegelFuer(typ));
    return map;
}

std::vector<LayoutScriptNodeRule> BuildOverview() {
    std::vector<LayoutScriptNodeRule> uebersicht{{std::nullopt, ContentUndModifier(), true}};
    for (const auto typ : AlleTypen())
        uebersicht.push_back(RegelFuer(typ));
    return uebersicht;
}

} // namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptRules
