/*
 * Creates nodes and the random ids that tell them apart in memory; the constructor draws the id,
 * so creating a node throws when the random source fails.
 */
#include "LayoutScriptNode.h"

#include <array>
#include <openssl/rand.h>
#include <stdexcept>

namespace Velmora::PrintDesigner::Core::Dsl {

LayoutScriptNode::LayoutScriptNode(LayoutCommandType type) : NodeId(NeueNodeId()), Type(type) {}

LayoutScriptNodePtr LayoutScriptNode::Neu(LayoutCommandType type) {
    return std::make_shared<LayoutScriptNode>(type);
}

std::string NeueNodeId() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("Kein Zufall für eine neue Knoten-Id");
    // Version 4, variant 1: the form of every random GUID.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (const auto byte : bytes) {
        // The high half comes first, so a byte 0x4F becomes "4f", and 16 bytes give 32 digits
        // without dashes.
        id += Hex[byte >> 4];
        id += Hex[byte & 0x0F];
    }
    return id;
}

} // namespace Velmora::PrintDesigner::Core::Dsl
