#pragma once

#include <string_view>

namespace KAVIRON::Wiki::Contracts::Names {

/// How a name system's names become sort keys and search keys. Each name system of the catalog names
/// one of these five keys.
class NameNormalizations {
public:
    static constexpr std::string_view None = "none";
    static constexpr std::string_view Pinyin = "pinyin";
    static constexpr std::string_view Hanzi = "hanzi";
    static constexpr std::string_view Code = "code";
    static constexpr std::string_view Text = "text";

    /// The four special keys as they are (exact comparison, so "Pinyin" is no key); every other text,
    /// the empty one included, is "text".
    static constexpr std::string_view Of(std::string_view normalization) {
        for (const auto key : {None, Pinyin, Hanzi, Code})
            if (normalization == key)
                return key;
        return Text;
    }
};

} // namespace KAVIRON::Wiki::Contracts::Names
