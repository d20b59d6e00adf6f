/*
 * Exercises the text functions beneath the names: cleaning up white space, building sort and
 * comparison keys, taking marks off Latin letters, and looking up labels and names. Marks are
 * handled with a table of decompositions and a predicate that decides which of them go; what is
 * left is composed again where a single letter exists. For labels and names one rule recurs: a
 * blank or null value counts as no value.
 */
#include <KAVIRON.Wiki.Contracts/Names/LatinMarks.h>
#include <KAVIRON.Wiki.Contracts/Names/NameFields.h>
#include <KAVIRON.Wiki.Contracts/Names/NameNormalizations.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <KAVIRON.Wiki.Contracts/Names/NameText.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace Names = KAVIRON::Wiki::Contracts::Names;
using KAVIRON::Wiki::Contracts::TextMap;
using Names::LatinMarks;
using Names::NameText;

namespace {

// A DropMark answers true for a mark to remove, so the comparison is negated to spare U+0308, the
// diaeresis.
bool KeepsOnlyDiaeresis(char16_t mark) {
    return mark != 0x0308;
}
// Isolates composing from dropping: with this predicate, a change in the result can only come from
// marks being joined to their letter.
bool DropsNothing(char16_t) {
    return false;
}
bool DropsAll(char16_t) {
    return true;
}

} // namespace

TEST(NameText, DisplayCollapsesWhiteSpaceAndTrimsIt) {
    // White space goes well beyond ASCII here: no-break, ideographic and line-separator characters
    // count too. A mixed run, such as the no-break space and two blanks between Dang and Gui,
    // becomes one plain blank.
    const struct {
        std::string text;
        std::string display;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"\t\u00A0\u3000\u2028", ""},
        {"Dang Gui", "Dang Gui"},
        {"\tDang\u00A0  Gui", "Dang Gui"},
        {"  Dang Gui  ", "Dang Gui"},
        {"Dang\nGui", "Dang Gui"},
        {"a\u0085b\u1680c\u2000d\u200Ae\u202Ff\u205Fg\u3000h\u2029i", "a b c d e f g h i"},
        // A zero-width space is no white space.
        {"a\u200Bb", "a\u200Bb"},
        {"Süßholz 当归", "Süßholz 当归"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameText::Display(c.text), c.display) << c.text;
}

TEST(NameText, SortKeyRemovesMarksCaseSharpSAndLeadingQuotes) {
    // The normalisation decides about separators: pinyin removes blanks, hyphens and apostrophes,
    // while text keeps inner blanks. Quotes and brackets are stripped only at the start, so "(Gui)
    // Zhi keeps its closing bracket. The diaeresis goes like other marks, so Lǜ Dòu gives ludou.
    const struct {
        std::string text;
        std::string normalization;
        std::string key;
    } cases[] = {
        {"Äpfel Öl Übel Straße", "text", "apfel ol ubel strasse"},
        {"\"(Gui) Zhi", "text", "gui) zhi"},
        {"  ' Ren", "text", "ren"},
        {"Crème brûlée", "code", "creme brulee"},
        {"GROẞ", "text", "gross"},
        {"Lǜ Dòu", "pinyin", "ludou"},
        {"Dāng-Guī", "pinyin", "danggui"},
        {"Nǚ'ér Zǐ", "pinyin", "nuerzi"},
        // "Pinyin" is no normalisation key, so the name keeps its blank and apostrophes.
        {"Lǜ Dòu", "Pinyin", "lu dou"},
        {"", "text", ""},
        {"   ", "pinyin", ""},
        {"当归", "hanzi", "当归"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameText::SortKey(c.text, c.normalization), c.key) << c.text << " / " << c.normalization;
}

TEST(NameText, PinyinKeyDropsToneMarksAndSeparatorsButKeepsTheUmlaut) {
    // Unlike SortKey with pinyin, which gives nuerzi for such a name, this key keeps ü apart from
    // u.
    EXPECT_EQ(NameText::PinyinKey("Nǚ'ér-Zǐ"), "nüerzi");
    // The typographic apostrophe and the Unicode hyphen count as separators, like their ASCII
    // forms.
    EXPECT_EQ(NameText::PinyinKey("Xi\u2019an Dang\u2010Gui"), "xiandanggui");
    // Separate marks work like composed ones: the grave is dropped, and u with the remaining
    // diaeresis becomes ü.
    EXPECT_EQ(NameText::PinyinKey("Lu\u0308\u0300"), "lü");
}

TEST(NameNormalizations, OnlyTheFourExactKeysAreSpecial) {
    for (const auto* key : {"none", "pinyin", "hanzi", "code"})
        EXPECT_EQ(Names::NameNormalizations::Of(key), key);
    // Unknown keys fall back to text, and case counts, so Code is as unknown as latin.
    for (const auto* other : {"", "text", "Code", "Pinyin", "latin"})
        EXPECT_EQ(Names::NameNormalizations::Of(other), "text") << other;
}

TEST(LatinMarks, TableHoldsThe488LettersOfAsciiBaseAndOneOrTwoMarks) {
    // Inclusive at both ends. The gaps matter as much as the ranges: 0x00C6 is Æ and 0x00D7 the
    // multiplication sign, neither of them an ASCII letter with marks.
    const std::vector<std::pair<char16_t, char16_t>> ranges = {
        {0x00C0, 0x00C5}, {0x00C7, 0x00CF}, {0x00D1, 0x00D6}, {0x00D9, 0x00DD}, {0x00E0, 0x00E5},
        {0x00E7, 0x00EF}, {0x00F1, 0x00F6}, {0x00F9, 0x00FD}, {0x00FF, 0x010F}, {0x0112, 0x0125},
        {0x0128, 0x0130}, {0x0134, 0x0137}, {0x0139, 0x013E}, {0x0143, 0x0148}, {0x014C, 0x0151},
        {0x0154, 0x0165}, {0x0168, 0x017E}, {0x01A0, 0x01A1}, {0x01AF, 0x01B0}, {0x01CD, 0x01DC},
        {0x01DE, 0x01E1}, {0x01E6, 0x01ED}, {0x01F0, 0x01F0}, {0x01F4, 0x01F5}, {0x01F8, 0x01FB},
        {0x0200, 0x021B}, {0x021E, 0x021F}, {0x0226, 0x0233}, {0x1E00, 0x1E99}, {0x1EA0, 0x1EF9},
    };
    const auto listed = [&](char16_t c) {
        for (const auto& [first, last] : ranges)
            if (c >= first && c <= last)
                return true;
        return false;
    };
    int count = 0;
    // Walks all code points up to 0x1FFF, so a surplus table entry is found as well as a missing
    // one. The cast loses nothing, as this range fits in 16 bits.
    for (char32_t c = 0x0080; c <= 0x1FFF; ++c) {
        const auto* decomposition = LatinMarks::DecompositionOf(static_cast<char16_t>(c));
        EXPECT_EQ(decomposition != nullptr, listed(static_cast<char16_t>(c)))
            << std::hex << static_cast<int>(c);
        count += decomposition != nullptr ? 1 : 0;
    }
    // Also checks the range list itself: a letter missing from both list and table would pass the
    // comparison above, but lower this sum.
    EXPECT_EQ(count, 488);
    // The decomposition goes all the way down to the base letter and both marks, not to ü plus a
    // grave.
    EXPECT_EQ(LatinMarks::DecompositionOf(u'ǜ')->Text(), u"u\u0308\u0300");
    EXPECT_EQ(LatinMarks::DecompositionOf(u'Ǣ'), nullptr); // on Æ, no ASCII letter
}

TEST(LatinMarks, RemoveDropsTheChosenMarksAndRecomposesWhatIsLeft) {
    // Remove treats a letter and the marks after it as one cluster. ǜ becomes u, diaeresis and
    // grave, loses the grave and is put back as ü; ṻ loses its first mark instead and ends the
    // same way. If no single letter fits all that is left, the cluster stays apart, so a with
    // diaeresis and acute does not turn into ä plus acute. Ǣ has no table entry, so its macron
    // survives even DropsAll.
    const struct {
        std::string what;
        std::string text;
        LatinMarks::DropMark drop;
        std::string result;
    } cases[] = {
        {"tone removed, diaeresis kept", "ǜ", KeepsOnlyDiaeresis, "ü"},
        {"separate diaeresis composed", "u\u0308ber", DropsNothing, "über"},
        {"unknown combination stays decomposed", "q\u0301", DropsNothing, "q\u0301"},
        {"three-mark cluster without letter stays", "a\u0308\u0301", DropsNothing, "a\u0308\u0301"},
        {"all marks dropped", "Crème brûlée", DropsAll, "Creme brulee"},
        {"separate marks dropped", "Cre\u0300me", DropsAll, "Creme"},
        {"leading mark kept", "\u0301a", DropsNothing, "\u0301a"},
        {"leading mark dropped", "\u0301a", DropsAll, "a"},
        {"letter without ASCII base", "Ǣß", DropsAll, "Ǣß"},
        {"ASCII only", "Dang Gui", DropsAll, "Dang Gui"},
        {"macron dropped from ṻ", "ṻ", KeepsOnlyDiaeresis, "ü"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LatinMarks::Remove(c.text, c.drop), c.result) << c.what;
}

TEST(NameFields, LabelOfPrefersTheLanguageThenAnyUsableLabelThenTheFallback) {
    TextMap<std::optional<std::string>> labels;
    labels.Set("de", " ");
    labels.Set("fr", std::nullopt);
    labels.Set("en", " Name ");
    // The German label is blank and the French one null, so both are passed over. The English
    // label comes back with its outer blanks, as stored.
    EXPECT_EQ(Names::NameFields::LabelOf(&labels, "Ersatz", "de"), " Name ");
    EXPECT_EQ(Names::NameFields::LabelOf(&labels, "Ersatz", "en"), " Name ");
    EXPECT_EQ(Names::NameFields::LabelOf(&labels, "Ersatz", "es"), " Name ");
    // The map is passed by pointer, and null is accepted as having no labels.
    EXPECT_EQ(Names::NameFields::LabelOf(nullptr, "Ersatz", "de"), "Ersatz");

    TextMap<std::optional<std::string>> blank;
    blank.Set("de", "\t");
    blank.Set("en", std::nullopt);
    EXPECT_EQ(Names::NameFields::LabelOf(&blank, "Ersatz", "de"), "Ersatz");
}

TEST(NameSet, GetGivesTheDisplayFormAndNothingForBlankValues) {
    Names::NameSet names;
    names.Values.Set("lat", "  Radix   Angelicae ");
    names.Values.Set("name:de", " ");
    names.Values.Set("hanzi", std::nullopt);
    names.Synonyms.Set("pinyin", std::vector<std::optional<std::string>>{"Dang Gui"});
    // Cleaning happens on reading: the outer blanks go and the three inner ones become one.
    EXPECT_EQ(names.Get("lat"), "Radix Angelicae");
    EXPECT_EQ(names.Get("name:de"), std::nullopt);
    EXPECT_EQ(names.Get("hanzi"), std::nullopt);
    EXPECT_EQ(names.Get("pinyin"), std::nullopt); // synonyms are not names
    // Keys are matched with case, so Lat does not find lat.
    EXPECT_EQ(names.Get("Lat"), std::nullopt);
}

TEST(NameSet, IsEmptyLooksAtValuesSynonymsAndSourcesButNotGroups) {
    using Synonyms = std::vector<std::optional<std::string>>;
    // Starts each case from a fresh set, so no change carries over into the next one.
    const auto with = [](auto change) {
        Names::NameSet names;
        change(names);
        return names.IsEmpty();
    };
    EXPECT_TRUE(with([](Names::NameSet&) {}));
    EXPECT_TRUE(with([](Names::NameSet& n) { n.Values.Set("lat", " \t"); }));
    EXPECT_TRUE(with([](Names::NameSet& n) { n.Values.Set("lat", std::nullopt); }));
    EXPECT_TRUE(with([](Names::NameSet& n) { n.Synonyms.Set("lat", std::nullopt); }));
    EXPECT_TRUE(with([](Names::NameSet& n) { n.Synonyms.Set("lat", Synonyms{std::nullopt, " "}); }));
    // A group leaves the set empty even though its part names a system and a text.
    EXPECT_TRUE(with([](Names::NameSet& n) {
        n.Groups.push_back(Names::NameGroup{{Names::NameGroupPart{"lat", "x"}}});
    }));
    EXPECT_FALSE(with([](Names::NameSet& n) { n.Values.Set("lat", "Radix"); }));
    // One usable synonym is enough, even with a blank entry before it.
    EXPECT_FALSE(with([](Names::NameSet& n) { n.Synonyms.Set("lat", Synonyms{" ", "Radix"}); }));
    // Sources are counted, not inspected: a record of empty texts and even a null entry make the
    // set non-empty, unlike blank values and synonyms.
    EXPECT_FALSE(with([](Names::NameSet& n) { n.Sources.push_back(Names::NameSource{"", "", {}}); }));
    EXPECT_FALSE(with([](Names::NameSet& n) { n.Sources.push_back(std::nullopt); }));
}
