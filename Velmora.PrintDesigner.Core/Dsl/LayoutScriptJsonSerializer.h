#pragma once

#include "LayoutScriptDocument.h"

#include <string>
#include <string_view>

namespace Velmora::PrintDesigner::Core::Dsl {

namespace LayoutScriptJsonSerializer {

/// Never fails: a text that is empty, blank, null or unreadable in any way gives a new empty version-1
/// document. Every node read gets a new id.
LayoutScriptDocument Deserialize(std::string_view text);

/// The document as JSON, indented or compact; an absent document is written as a new empty one. Nodes
/// without an id get one first.
std::string Serialize(LayoutScriptDocument* document, bool eingerueckt);
std::string Serialize(LayoutScriptDocument& document, bool eingerueckt);

/// Whether the text reads strictly as a document that writes as the same text again: what a script
/// must do before it is stored, since `Deserialize` makes an empty document of anything unreadable.
bool LiestSichGleich(std::string_view text);

/// Gives every node without an id (empty or blank) a new one, depth first.
void EnsureNodeIds(LayoutScriptNodeList& nodes);

} // namespace LayoutScriptJsonSerializer

} // namespace Velmora::PrintDesigner::Core::Dsl
