/*
 * Splits a run of letters into Pinyin syllables by a depth-first search over letter numbers. The
 * syllable set and the per-character tables are built together on first use and only read
 * afterwards. Each call to Split creates its own Splitter: Normalise must first fill the letter
 * and tone buffers, Run then yields lists of syllable lengths, and SyllableText turns those
 * lengths back into text from the same buffers. The buffers have a fixed size, so the length check
 * in Split has to come before Normalise.
 */
#include "PinyinSyllables.h"

#include "LatinMarks.h"
#include "Utf16Text.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <unordered_set>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

// Letters are numbered 1 to 26 for a to z and 27 for ü, so that a syllable of up to six letters is one
// number of five bits per letter and is looked up without building a text.
constexpr std::uint8_t UUmlaut = 27;
// Six letters of five bits take 30 bits and so fit the 32-bit code. A longer syllable would need a
// wider code as well as a larger limit.
constexpr std::size_t MaxSyllable = 6;
constexpr char16_t TableFirst = 0x00C0;
constexpr char16_t TableLast = 0x1EFF;

std::uint8_t LetterNumber(char16_t c) {
    return c == u'ü' ? UUmlaut : static_cast<std::uint8_t>(c - u'a' + 1);
}

// Packs the letters from left to right: "ba" is 2 and 1, hence 2 * 32 + 1 = 65. Since letter
// numbers start at 1, a shorter syllable can't share its code with a longer one.
std::uint32_t Code(const std::uint8_t* letters, std::size_t length) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < length; ++i)
        code = (code << 5) | letters[i];
    return code;
}

// The syllable may have at most MaxSyllable letters, as the loop doesn't check the buffer's end.
// The longest entries below, such as "zhuang", use all six.
std::uint32_t Code(std::u16string_view syllable) {
    std::array<std::uint8_t, MaxSyllable> letters{};
    for (std::size_t i = 0; i < syllable.size(); ++i)
        letters[i] = LetterNumber(syllable[i]);
    return Code(letters.data(), syllable.size());
}

// The breve counts as a tone mark beside the caron. U+0308 isn't one, because it changes the
// letter from u to ü and is handled apart.
bool IsToneMark(char16_t mark) {
    return mark == 0x0300 || mark == 0x0301 || mark == 0x0304 || mark == 0x0306 || mark == 0x030C;
}

struct Tables {
    std::unordered_set<std::uint32_t> syllables;
    // Per character of U+00C0–U+1EFF: its Pinyin letter number (0: none) and its number of tone marks.
    std::array<std::uint8_t, TableLast - TableFirst + 1> letters{};
    std::array<std::uint8_t, TableLast - TableFirst + 1> tones{};
};

using Finals = std::initializer_list<std::u16string_view>;

// The finals are grouped by the way they combine with initials. AddSyllables takes whole groups
// and names the exceptions for each set of initials, so a final added here reaches every initial
// that uses the group without excluding it.
constexpr Finals Plain = {u"a", u"o", u"e", u"ai", u"ei", u"ao", u"ou", u"an", u"en", u"ang", u"eng", u"ong"};
constexpr Finals IFinals = {u"i", u"ia", u"ie", u"iao", u"iu", u"ian", u"in", u"iang", u"ing", u"iong"};
constexpr Finals UFinals = {u"u", u"ua", u"uo", u"uai", u"ui", u"uan", u"un", u"uang"};

bool IsIn(std::u16string_view final, Finals finals) {
    for (const auto f : finals)
        if (f == final)
            return true;
    return false;
}

// Joins every initial with the finals of each group except those listed beside the group, then
// with the extra finals unchecked. For "b" this gives 11 finals from Plain, 7 from IFinals and the
// extra "u", 19 syllables in all.
void AddInitials(Tables& tables, Finals initials, std::initializer_list<std::pair<Finals, Finals>> groups,
                 Finals extra) {
    for (const auto initial : initials) {
        const auto add = [&](std::u16string_view final) {
            tables.syllables.insert(Code(std::u16string(initial) + std::u16string(final)));
        };
        for (const auto& [finals, without] : groups)
            for (const auto final : finals)
                if (!IsIn(final, without))
                    add(final);
        for (const auto final : extra)
            add(final);
    }
}

void AddSyllables(Tables& tables) {
    for (const auto final : Plain)
        if (final != u"ong")
            tables.syllables.insert(Code(final));
    // Spellings with y and w, and "er", follow none of the initial and final groups and are
    // therefore written out.
    for (const auto syllable : {u"er",   u"yi",   u"ya",   u"yo",  u"ye",  u"yao",  u"you", u"yan", u"yin",
                                u"yang", u"ying", u"yong", u"yu",  u"yue", u"yuan", u"yun", u"wu",  u"wa",
                                u"wo",   u"wai",  u"wei",  u"wan", u"wen", u"wang", u"weng"})
        tables.syllables.insert(Code(syllable));
    AddInitials(tables, {u"b", u"p", u"m"}, {{Plain, {u"ong"}}, {IFinals, {u"ia", u"iang", u"iong"}}},
                {u"u"});
    AddInitials(tables, {u"f"}, {{Plain, {u"ong", u"e", u"ai", u"ao"}}}, {u"u"});
    AddInitials(tables, {u"d", u"t"},
                {{Plain, {u"o"}}, {IFinals, {u"in", u"iang", u"iong"}}, {UFinals, {u"ua", u"uai", u"uang"}}},
                {});
    // Both "üe" and "ue" are entered, so "lüe" and "lue" are each found as typed.
    AddInitials(tables, {u"n", u"l"},
                {{Plain, {}}, {IFinals, {u"iong"}}, {UFinals, {u"ua", u"uai", u"ui", u"uang"}}},
                {u"ü", u"üe", u"ue"});
    AddInitials(tables, {u"g", u"k", u"h"}, {{Plain, {}}, {UFinals, {}}}, {});
    AddInitials(tables, {u"zh", u"ch", u"sh", u"r"}, {{Plain, {}}, {UFinals, {}}}, {u"i"});
    AddInitials(tables, {u"z", u"c", u"s"}, {{Plain, {}}, {UFinals, {u"ua", u"uai", u"uang"}}}, {u"i"});
    // After j, q and x the set holds only the spelling with u: "ju" is a syllable, "jü" is not.
    AddInitials(tables, {u"j", u"q", u"x"}, {{IFinals, {}}}, {u"u", u"ue", u"uan", u"un"});
}

void AddLetters(Tables& tables) {
    for (char16_t c = TableFirst; c <= TableLast; ++c) {
        const auto* decomposition = LatinMarks::DecompositionOf(c);
        // Without a decomposition the entry stays 0, which Normalise takes as a reason to refuse
        // the text.
        if (decomposition == nullptr)
            continue;
        char16_t base = decomposition->Base();
        if (base >= u'A' && base <= u'Z')
            base = static_cast<char16_t>(base + 32);
        std::uint8_t tones = 0;
        bool diaeresis = false;
        for (std::uint8_t i = 1; i < decomposition->Length; ++i) {
            tones += IsToneMark(decomposition->Units[i]) ? 1 : 0;
            diaeresis = diaeresis || decomposition->Units[i] == 0x0308;
        }
        // The diaeresis matters on u alone: ǘ becomes letter 27 with one tone, while ä becomes a
        // plain a.
        tables.letters[c - TableFirst] = base == u'u' && diaeresis ? UUmlaut : LetterNumber(base);
        tables.tones[c - TableFirst] = tones;
    }
}

// The initialisation of a local static runs once even when several threads arrive together. The
// tables live until the program ends, so a Splitter may hold a reference to them.
const Tables& TheTables() {
    static const std::unique_ptr<Tables> tables = [] {
        auto built = std::make_unique<Tables>();
        AddSyllables(*built);
        AddLetters(*built);
        return built;
    }();
    return *tables;
}

// The working state of one split: letters, tone counts and dead ends live in fixed buffers.
class Splitter {
public:
    Splitter(const Tables& tables, std::int32_t maxResults) : tables_(tables), maxResults_(maxResults) {}

    // Writes one letter number and one tone count per letter and returns false where the text
    // can't be Pinyin. A combining mark adds no entry but changes the letter before it, so the
    // buffers suffice for any text of up to MaxLength units.
    bool Normalise(std::u16string_view text) {
        for (const char16_t c : text) {
            if (LatinMarks::IsCombiningMark(c)) {
                if (count_ == 0)
                    return false;
                // A tone mark may stand before or after the diaeresis, since it leaves the letter
                // number alone. Other marks are dropped without effect.
                if (IsToneMark(c))
                    ++tones_[count_ - 1];
                else if (c == 0x0308 && letters_[count_ - 1] == LetterNumber(u'u'))
                    letters_[count_ - 1] = UUmlaut;
                continue;
            }
            std::uint8_t letter = 0;
            std::uint8_t tones = 0;
            if (c >= u'a' && c <= u'z') {
                letter = LetterNumber(c);
            } else if (c >= u'A' && c <= u'Z') {
                letter = LetterNumber(static_cast<char16_t>(c + 32));
            } else if (c >= TableFirst && c <= TableLast && tables_.letters[c - TableFirst] != 0) {
                letter = tables_.letters[c - TableFirst];
                tones = tables_.tones[c - TableFirst];
            } else {
                return false;
            }
            // Comes after all the branches above, so that "lv" is looked up as "lü" whatever the
            // case of the v.
            if (letter == LetterNumber(u'v'))
                letter = UUmlaut;
            letters_[count_] = letter;
            tones_[count_] = tones;
            ++count_;
        }
        return count_ > 0;
    }

    // May be called once only, as it moves the results out.
    std::vector<std::vector<std::uint8_t>> Run() {
        Search(0, true);
        if (results_.empty()) {
            // Dead ends of the strict pass may be passable in the second one and must be
            // forgotten. For "daan" the strict pass stops before the second a; the second pass
            // then finds "da" and "an".
            dead_.fill(false);
            Search(0, false);
        }
        return std::move(results_);
    }

    std::string SyllableText(std::size_t start, std::size_t length) const {
        std::string text;
        for (std::size_t i = start; i < start + length; ++i) {
            if (letters_[i] == UUmlaut)
                text += "ü";
            else
                text.push_back(static_cast<char>('a' + letters_[i] - 1));
        }
        return text;
    }

private:
    bool BeginsWithVowel(std::size_t position) const {
        const auto letter = letters_[position];
        return letter == LetterNumber(u'a') || letter == LetterNumber(u'e') || letter == LetterNumber(u'o');
    }

    // Extends the chosen syllables from this position and returns whether at least one split
    // reached the end of the text.
    bool Search(std::size_t position, bool strict) {
        if (position == count_) {
            results_.push_back(chosen_);
            return true;
        }
        // Whether the rest can be split depends on the position and the pass, not on the syllables
        // chosen before. Remembering failures spares the search from repeating them along every
        // path that leads here.
        if (dead_[position])
            return false;
        // In written Pinyin a syllable that begins with a, e or o needs an apostrophe before it.
        if (strict && position > 0 && BeginsWithVowel(position))
            return false;
        bool found = false;
        // Trying the longest syllable first fixes the order of the results, and therefore which of
        // them survive the limit.
        for (std::size_t length = std::min(MaxSyllable, count_ - position); length >= 1; --length) {
            if (!tables_.syllables.contains(Code(&letters_[position], length)))
                continue;
            int tones = 0;
            for (std::size_t i = position; i < position + length; ++i)
                tones += tones_[i];
            // Two tone marks mean that a syllable border lies between them: "xīān" can't be
            // "xian", and the second pass splits it into "xi" and "an".
            if (tones >= 2)
                continue;
            chosen_.push_back(static_cast<std::uint8_t>(length));
            found = Search(position + length, strict) || found;
            chosen_.pop_back();
            // Once the limit is reached, every caller up the recursion leaves here as well, before
            // it could mark its position as dead.
            if (results_.size() >= static_cast<std::size_t>(maxResults_))
                return true;
        }
        if (!found)
            dead_[position] = true;
        return found;
    }

    const Tables& tables_;
    std::int32_t maxResults_;
    std::array<std::uint8_t, PinyinSyllables::MaxLength> letters_{};
    std::array<std::uint8_t, PinyinSyllables::MaxLength> tones_{};
    std::array<bool, PinyinSyllables::MaxLength> dead_{};
    std::size_t count_ = 0;
    // Syllable lengths on the current path. Each push is undone after the recursive call, so the
    // list is empty again when the second pass starts.
    std::vector<std::uint8_t> chosen_;
    std::vector<std::vector<std::uint8_t>> results_;
};

} // namespace

std::vector<std::vector<std::string>> PinyinSyllables::Split(std::u16string_view text,
                                                             std::int32_t maxResults) {
    std::vector<std::vector<std::string>> splits;
    if (maxResults <= 0 || text.empty() || text.size() > MaxLength)
        return splits;
    Splitter splitter(TheTables(), maxResults);
    if (!splitter.Normalise(text))
        return splits;
    // Each result is a list of lengths that together cover all letters, so the running start finds
    // every syllable's place in the buffer.
    for (const auto& lengths : splitter.Run()) {
        auto& syllables = splits.emplace_back();
        std::size_t start = 0;
        for (const auto length : lengths) {
            syllables.push_back(splitter.SyllableText(start, length));
            start += length;
        }
    }
    return splits;
}

std::vector<std::vector<std::string>> PinyinSyllables::Split(std::string_view text, std::int32_t maxResults) {
    // A cheap bound before the conversion: a UTF-16 unit takes at most three bytes in UTF-8, so no
    // text within MaxLength is lost. The exact limit is checked by the other overload.
    if (maxResults <= 0 || text.empty() || text.size() > 4 * MaxLength)
        return {};
    return Split(Utf16Text::FromUtf8(text), maxResults);
}

} // namespace KAVIRON::Wiki::Contracts::Names
