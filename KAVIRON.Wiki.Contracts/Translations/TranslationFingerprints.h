#pragma once

#include <Velmora.Core/JsonReader.h>
#include <cstdint>
#include <map>
#include <string>

namespace KAVIRON::Wiki::Contracts::Translations {

/// How a block of the source content and the same block of a translation find each other, and where a
/// block sorts. Of a block object only "Id" and "Order" are read.
class TranslationFingerprints {
public:
    /// Occurrences of each block id met so far in one document.
    using Counters = std::map<std::string, std::int32_t, std::less<>>;

    /// The block's "Id" where it is a non-empty string; its second and later occurrences get "#2",
    /// "#3", …; a block without a usable id is "@" and its position.
    static std::string BlockKey(const Velmora::Core::JsonValue& block, std::int32_t position,
                                Counters& counters);

    /// The block's "Order" as a 32-bit integer: an integral JSON number or a text of an optional sign
    /// and digits, within range; 0 for anything else.
    static std::int32_t OrderOf(const Velmora::Core::JsonValue& block);
};

} // namespace KAVIRON::Wiki::Contracts::Translations
