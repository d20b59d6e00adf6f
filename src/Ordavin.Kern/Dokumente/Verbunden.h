#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// The texts joined by the separator, empty texts included, so that every text keeps its place.
inline std::string Verbunden(const std::vector<std::string>& texte, std::string_view trenner) {
    std::string text;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (i > 0)
            text += trenner;
        text += texte[i];
    }
    return text;
}

} // namespace Ordavin::Kern::Dokumente
