/*
 * Derives from a block's JSON the key that pairs it across languages and the number it sorts by,
 * replacing unusable values with a position key or 0 instead of failing.
 */
#include "TranslationFingerprints.h"

#include <charconv>
#include <limits>

namespace KAVIRON::Wiki::Contracts::Translations {
namespace {

// An optional sign and decimal digits only, within the 32-bit range; anything else is 0.
std::int32_t Integer(std::string_view text, bool plusAllowed) {
    if (plusAllowed && text.starts_with('+')) {
        text.remove_prefix(1);
        // from_chars accepts a minus by itself, so without this check "+-5" would be read as -5
        // once the plus is gone.
        if (text.starts_with('-'))
            return 0;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits must reach the end of the text, so "1.0", "1e2" and "7 " give 0.
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

} // namespace

std::string TranslationFingerprints::BlockKey(const Velmora::Core::JsonValue& block, std::int32_t position,
                                              Counters& counters) {
    const auto* id = block.Find("Id");
    if (id == nullptr || !id->IsString() || id->text.empty()) {
        std::string key = "@";
        key += std::to_string(position);
        return key;
    }
    // The id "a" met three times yields "a", "a#2" and "a#3", which requires one counter map per
    // document.
    const std::int32_t seen = counters[id->text]++;
    std::string key = id->text;
    if (seen > 0) {
        key += '#';
        key += std::to_string(seen + 1);
    }
    return key;
}

std::int32_t TranslationFingerprints::OrderOf(const Velmora::Core::JsonValue& block) {
    const auto* order = block.Find("Order");
    if (order == nullptr)
        return 0;
    if (order->IsNumber())
        return Integer(order->text, false);
    if (order->IsString())
        return Integer(order->text, true);
    return 0;
}

} // namespace KAVIRON::Wiki::Contracts::Translations
