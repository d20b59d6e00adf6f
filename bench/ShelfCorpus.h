#pragma once

// A generated corpus shaped like a shelf's search documents: five fields (a few names and lists, and a
// longer text) of words built from a fixed set of syllables, always the same for the same count.
#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace ShelfCorpus {

inline constexpr std::array<const char*, 5> FieldNames = {"names", "synonyms", "keywords", "ingredients",
                                                          "text"};
/// The weights the library client gives the five fields.
inline constexpr std::array<float, 5> FieldWeights = {5, 3, 3, 2, 1};
inline constexpr std::array<const char*, 20> Syllables = {"ra", "dix",  "gin", "seng", "lu", "mi", "ko",
                                                          "ta", "phel", "zu",  "an",   "bo", "ci", "dor",
                                                          "el", "fu",   "gar", "hu",   "is", "jo"};

struct Document {
    std::string Key;
    std::array<std::string, FieldNames.size()> Texts;
};

/// One generator for the vocabulary and then the documents, so the corpus never changes.
inline std::mt19937& Random() {
    static std::mt19937 random(42);
    return random;
}

/// The vocabulary: 5,000 words of two to four syllables.
inline const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        auto& random = Random();
        std::vector<std::string> list;
        for (int i = 0; i < 5000; ++i) {
            std::string word;
            const int length = 2 + static_cast<int>(random() % 3);
            for (int s = 0; s < length; ++s)
                word += Syllables[random() % Syllables.size()];
            list.push_back(word);
        }
        return list;
    }();
    return words;
}

/// The first `count` documents of the corpus.
inline const std::vector<Document>& Documents(std::size_t count) {
    static std::vector<Document> documents;
    const auto& words = Words();
    auto& random = Random();
    const auto phrase = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += (i > 0 ? " " : "") + words[random() % words.size()];
        return text;
    };
    const int lengths[] = {3, 5, 5, 6, 80};
    while (documents.size() < count) {
        Document document;
        document.Key = "article-" + std::to_string(documents.size());
        for (std::size_t f = 0; f < FieldNames.size(); ++f)
            document.Texts[f] = phrase(lengths[f]);
        documents.push_back(std::move(document));
    }
    return documents;
}

} // namespace ShelfCorpus
