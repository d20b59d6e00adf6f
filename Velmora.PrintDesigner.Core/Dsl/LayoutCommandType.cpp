/*
 * Sorts operations into content, column kinds and modifiers; the groups do not overlap.
 */
#include "LayoutCommandType.h"

namespace Velmora::PrintDesigner::Core::Dsl {

bool IstDefiniert(LayoutCommandType type) {
    // The enum can hold any 32-bit number read from a script, so the value is looked up by number.
    return Velmora::Core::EnumFromNumber<LayoutCommandType>(static_cast<std::int32_t>(type)).has_value();
}

bool IstDefiniert(LayoutKopieArt art) {
    return Velmora::Core::EnumFromNumber<LayoutKopieArt>(static_cast<std::int32_t>(art)).has_value();
}

bool IstContent(LayoutCommandType type) {
    using enum LayoutCommandType;
    return type == Column || type == Row || type == Text || type == Image || type == Line || type == Baustein;
}

bool IstSpaltenart(LayoutCommandType type) {
    using enum LayoutCommandType;
    return type == RelativeItem || type == ConstantItem || type == AutoItem;
}

// Without the IstDefiniert test an unknown number such as 99 would pass the other three conditions
// and count as a modifier.
bool IstModifier(LayoutCommandType type) {
    return IstDefiniert(type) && !IstContent(type) && type != LayoutCommandType::Item && !IstSpaltenart(type);
}

} // namespace Velmora::PrintDesigner::Core::Dsl
