#pragma once

#include "LayoutScriptNode.h"

#include <cstdint>

namespace Velmora::PrintDesigner::Core::Dsl {

/// One layout script: the top-level nodes and the form version. A document owns its nodes; it moves
/// but is never copied, since a copy would share them.
struct LayoutScriptDocument {
    LayoutScriptDocument() = default;
    LayoutScriptDocument(const LayoutScriptDocument&) = delete;
    LayoutScriptDocument& operator=(const LayoutScriptDocument&) = delete;
    LayoutScriptDocument(LayoutScriptDocument&&) = default;
    LayoutScriptDocument& operator=(LayoutScriptDocument&&) = default;

    /// 1 when created; a version read is written back unchanged.
    std::int32_t Version = 1;
    LayoutScriptNodeList Nodes;
};

/// The designer's clipboard envelope: what was copied and the copied nodes.
struct LayoutUmschlag {
    /// Marker and form version, written as "velmoraLayout".
    std::int32_t Version = 1;
    LayoutKopieArt Art = LayoutKopieArt::Block;
    LayoutScriptNodeList Nodes;
};

} // namespace Velmora::PrintDesigner::Core::Dsl
