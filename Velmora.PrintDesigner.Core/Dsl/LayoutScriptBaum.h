#pragma once

#include "LayoutScriptNode.h"

#include <string_view>

// Searches in a tree of nodes, which holds no links to parents: depth first, pre-order, nodes compared
// by identity and ids ordinally.
namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptBaum {

/// The node with that id in the lists and below, or null.
LayoutScriptNodePtr Finde(const LayoutScriptNodeList& nodes, std::string_view id);
/// The node whose children hold `gesucht`, or null (also for a node of the list itself).
LayoutScriptNodePtr Eltern(const LayoutScriptNodeList& nodes, const LayoutScriptNodePtr& gesucht);
/// Whether `gesucht` is `baum` or lies below it.
bool Enthaelt(const LayoutScriptNodePtr& baum, const LayoutScriptNodePtr& gesucht);
/// The first child of that type, or null.
LayoutScriptNodePtr ErstesKind(const LayoutScriptNodePtr& node, LayoutCommandType typ);
/// The first child that is content (`Column`, `Row`, `Text`, `Image`, `Line`, `Baustein`), or null.
LayoutScriptNodePtr Inhalt(const LayoutScriptNodePtr& node);

} // namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptBaum
