// The Pinyin splitter on what a user types: never fails, never more results than asked, and every split
// is a sequence of non-empty syllables that together spell the same letters as every other split.
#include "FuzzCheck.h"

#include <KAVIRON.Wiki.Contracts/Names/PinyinSyllables.h>
#include <Velmora.Core/Text.h>

namespace Names = KAVIRON::Wiki::Contracts::Names;

namespace {

void Check(const std::vector<std::vector<std::string>>& splits, std::int32_t maxResults) {
    OrdavinFuzz::Check(splits.size() <= static_cast<std::size_t>(std::max(maxResults, 0)),
                       "more splits than asked");
    std::optional<std::string> letters;
    for (const auto& split : splits) {
        OrdavinFuzz::Check(!split.empty(), "an empty split");
        std::string joined;
        for (const auto& syllable : split) {
            OrdavinFuzz::Check(!syllable.empty() && Velmora::Core::Text::IsValidUtf8(syllable),
                               "an empty syllable or one that is no UTF-8");
            joined += syllable;
        }
        if (!letters)
            letters = joined;
        OrdavinFuzz::Check(joined == *letters, "two splits spell different letters");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        // The first byte is the number of results asked for (a few negative ones among them).
        const auto maxResults = static_cast<std::int32_t>(static_cast<std::int8_t>(data[0])) % 20;
        const auto text = OrdavinFuzz::Text(data + 1, size - 1);
        if (!Velmora::Core::Text::IsValidUtf8(text)) {
            // The splitter gets the letters of text already read; anything else is refused as such.
            try {
                Names::PinyinSyllables::Split(text, maxResults);
            } catch (const Velmora::Core::Text::InvalidUtf8&) {
            }
            return;
        }
        Check(Names::PinyinSyllables::Split(text, maxResults), maxResults);
        OrdavinFuzz::Check(Names::PinyinSyllables::Split(Velmora::Core::Text::ToUtf16(text), maxResults) ==
                               Names::PinyinSyllables::Split(text, maxResults),
                           "the UTF-8 and the UTF-16 form split differently");
    });
}
