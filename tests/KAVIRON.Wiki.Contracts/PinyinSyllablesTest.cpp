/*
 * Checks how joined Pinyin text is cut into syllables, through the single entry point Split. One
 * test derives the syllable inventory by probing combinations of initials and finals; the other
 * pins normalisation, refusals and the order of results. Split returns up to the requested number
 * of ways to cut the text, longest syllables first, and an empty list when it refuses the input.
 */
#include <KAVIRON.Wiki.Contracts/Names/PinyinSyllables.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using KAVIRON::Wiki::Contracts::Names::PinyinSyllables;
using Splits = std::vector<std::vector<std::string>>;

namespace {

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The text must come back unchanged as one split of one syllable. A text that can only be cut into
// several syllables fails, and so does a spelling that Split rewrites.
bool IsSyllable(const std::string& text) {
    return PinyinSyllables::Split(text, 1) == Splits{{text}};
}

} // namespace

TEST(PinyinSyllables, TheSetHoldsThe444SyllablesOfTheConstruction) {
    // Every syllable is an initial (or none) and a final; a split of a syllable alone is that syllable,
    // because longer syllables are tried first.
    const char* initials[] = {"",   "b",  "p",  "m", "f", "d", "t", "n", "l", "g", "k", "h",
                              "zh", "ch", "sh", "r", "z", "c", "s", "j", "q", "x", "y", "w"};
    const char* finals[] = {"a",  "o",   "e",  "ai",  "ei", "ao",   "ou", "an",   "en",  "ang",  "eng", "ong",
                            "i",  "ia",  "ie", "iao", "iu", "ian",  "in", "iang", "ing", "iong", "u",   "ua",
                            "uo", "uai", "ui", "uan", "un", "uang", "ü",  "üe",   "üan", "ün",   "ue",  "er"};
    // 24 initials and 36 finals give 864 candidates. No two spell the same text, because finals
    // start with a vowel and initials contain none, so the set's size is the number of valid
    // pairs.
    std::set<std::string> found;
    for (const auto* initial : initials)
        for (const auto* final : finals)
            if (const std::string candidate = std::string(initial) + final; IsSyllable(candidate))
                found.insert(candidate);
    EXPECT_EQ(found.size(), 444u);
    for (const auto* member :
         {"er", "yo", "wu", "bou", "tei", "zho", "nüe", "lue", "ju", "quan", "zhi", "si", "fu", "o"})
        EXPECT_TRUE(found.contains(member)) << member;
    for (const auto* other : {"ong", "fe", "biang", "tin", "jü", "ja", "ri2", "i", "u", "ü", "lün", "kiu"})
        EXPECT_FALSE(found.contains(other)) << other;
}

TEST(PinyinSyllables, SplitNormalisesLettersAndRefusesEverythingElse) {
    // The strict pass refuses a later syllable that starts with a: fangan cannot be fang an, so
    // fan gan is left, and xian is not cut into xi an. The lenient pass runs only when the strict
    // one finds nothing, which is how dongan becomes dong an.
    const struct {
        std::string what;
        // A syllable carries one tone mark at most, so hǎó cannot be hao and becomes ha o, while
        // two marks on a single a cannot be separated at all.
        std::string text;
        int max;
        // In the 65-letter row the added a is a valid syllable by itself, so the length alone
        // causes the refusal.
        Splits splits;
    } cases[] = {
        {"empty text", "", 4, {}},
        {"no result wanted", "dang", 0, {}},
        {"negative maximum", "dang", -1, {}},
        {"blank", "dang gui", 4, {}},
        {"apostrophe", "xi'an", 4, {}},
        {"hyphen", "dang-gui", 4, {}},
        {"digit", "dang1", 4, {}},
        {"sharp s", "ßi", 4, {}},
        {"other script", "当归", 4, {}},
        {"leading mark", "\u0301a", 4, {}},
        {"no syllable", "xyz", 4, {}},
        {"lüe typed with v", "lve", 4, {{"lüe"}}},
        {"lüe with a separate diaeresis", "lu\u0308e", 4, {{"lüe"}}},
        {"lüe with ü", "lüe", 4, {{"lüe"}}},
        {"lüe with a tone mark", "lüè", 4, {{"lüe"}}},
        {"upper case and tone marks", "DĀNG GUĪ", 4, {}},
        {"upper case and tone marks, joined", "DĀNGGUĪ", 4, {{"dang", "gui"}}},
        {"longest syllables first", "xian", 4, {{"xian"}}},
        {"strict pass refuses an a after the first syllable", "fangan", 4, {{"fan", "gan"}}},
        {"lenient pass where the strict one finds nothing", "dongan", 4, {{"dong", "an"}}},
        {"lenient pass, all results",
         "mianao",
         4,
         {{"mian", "ao"}, {"mian", "a", "o"}, {"mi", "an", "ao"}, {"mi", "an", "a", "o"}}},
        {"only the first result", "mianao", 1, {{"mian", "ao"}}},
        {"two tone marks on one letter", "ma\u0301\u0300", 4, {}},
        {"two tone marks in one syllable", "hǎó", 4, {{"ha", "o"}}},
        {"64 letters", Repeated("dang", 16), 1, {std::vector<std::string>(16, "dang")}},
        {"65 letters", Repeated("dang", 16) + "a", 4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinyinSyllables::Split(c.text, c.max), c.splits) << c.what;
}
