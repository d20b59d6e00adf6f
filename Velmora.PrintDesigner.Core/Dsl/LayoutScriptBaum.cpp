/*
 * Recursive searches that give the first match in tree order and leave the tree unchanged. They
 * follow each entry without a null test, so the lists must hold no null nodes.
 */
#include "LayoutScriptBaum.h"

#include <algorithm>

namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptBaum {

// Tests a node, then everything below it, before its next sibling; with duplicate ids the first in
// that order wins.
LayoutScriptNodePtr Finde(const LayoutScriptNodeList& nodes, std::string_view id) {
    for (const auto& node : nodes) {
        if (node->NodeId == id)
            return node;
        if (auto gefunden = Finde(node->Children, id))
            return gefunden;
    }
    return nullptr;
}

LayoutScriptNodePtr Eltern(const LayoutScriptNodeList& nodes, const LayoutScriptNodePtr& gesucht) {
    for (const auto& node : nodes) {
        // Compares pointers, so an equal-looking copy of the node is not found.
        if (std::ranges::find(node->Children, gesucht) != node->Children.end())
            return node;
        if (auto eltern = Eltern(node->Children, gesucht))
            return eltern;
    }
    return nullptr;
}

bool Enthaelt(const LayoutScriptNodePtr& baum, const LayoutScriptNodePtr& gesucht) {
    // Tested first, so a node contains itself.
    if (baum == gesucht)
        return true;
    return std::ranges::any_of(baum->Children,
                               [&](const LayoutScriptNodePtr& kind) { return Enthaelt(kind, gesucht); });
}

LayoutScriptNodePtr ErstesKind(const LayoutScriptNodePtr& node, LayoutCommandType typ) {
    // A null node is allowed, so the result of a search can be passed straight in.
    if (!node)
        return nullptr;
    const auto it = std::ranges::find_if(node->Children, [&](const auto& kind) { return kind->Type == typ; });
    return it == node->Children.end() ? nullptr : *it;
}

LayoutScriptNodePtr Inhalt(const LayoutScriptNodePtr& node) {
    if (!node)
        return nullptr;
    const auto it =
        std::ranges::find_if(node->Children, [](const auto& kind) { return IstContent(kind->Type); });
    return it == node->Children.end() ? nullptr : *it;
}

} // namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptBaum
