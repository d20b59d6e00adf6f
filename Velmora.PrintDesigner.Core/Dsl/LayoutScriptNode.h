#pragma once

#include "LayoutCommandType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::PrintDesigner::Core::Dsl {

struct LayoutScriptNode;
/// Nodes are shared and compared by identity: the designer keeps hold of a node while it moves it
/// around the tree. An entry of a list is never null.
using LayoutScriptNodePtr = std::shared_ptr<LayoutScriptNode>;
using LayoutScriptNodeList = std::vector<LayoutScriptNodePtr>;

/// One node of a layout script: an operation with its arguments and the nodes below it.
struct LayoutScriptNode {
    /// Gives the node a new `NodeId` and an empty child list.
    explicit LayoutScriptNode(LayoutCommandType type = LayoutCommandType::Column);
    // A copy would carry the same identity twice.
    LayoutScriptNode(const LayoutScriptNode&) = delete;
    LayoutScriptNode& operator=(const LayoutScriptNode&) = delete;

    /// A new node of that type, shared.
    static LayoutScriptNodePtr Neu(LayoutCommandType type);

    /// Identity while the script is in memory; never written.
    std::string NodeId;
    LayoutCommandType Type;
    std::optional<std::string> TextValue;
    std::optional<double> NumberValue;
    std::optional<std::vector<std::uint8_t>> ByteValue;
    LayoutScriptNodeList Children;
};

/// The 32 lower-case hexadecimal digits of a new random GUID.
std::string NeueNodeId();

} // namespace Velmora::PrintDesigner::Core::Dsl
