#pragma once

#include <string>
#include <string_view>
#include <vector>

// Texts of several lines and lists of texts, taken apart and put together so that no line is lost.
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

/// The text split at every line feed and at nothing else: empty lines stay, nothing is trimmed, and an
/// empty text is one empty line.
inline std::vector<std::string_view> Zeilenweise(std::string_view text) {
    std::vector<std::string_view> zeilen;
    std::size_t start = 0;
    for (;;) {
        const auto ende = text.find('\n', start);
        zeilen.push_back(
            text.substr(start, ende == std::string_view::npos ? std::string_view::npos : ende - start));
        if (ende == std::string_view::npos)
            return zeilen;
        start = ende + 1;
    }
}

} // namespace Ordavin::Kern::Dokumente
