/*
 * Turns a display text into compact search forms, each a UTF-8 key with the ascending positions
 * where its words start, counted in UTF-16 units of the key. BuildForms picks by normalization
 * between Build, which strips characters and records starts in one pass, and PinyinFormBuilder,
 * which also finds syllable starts inside words. Both results go through AddForm, which drops
 * empty and repeated keys, so the order of the calls decides which form comes first.
 * WikiSearchName::Of stores the result beside the display text.
 */
#include "LatinMarks.h"
#include "NameNormalizations.h"
#include "NameText.h"
#include "PinyinSyllables.h"
#include "Utf16Text.h"
#include "WikiSearchFolding.h"
#include "WikiSearchName.h"

#include <algorithm>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

bool StripsNothing(char16_t) {
    return false;
}
bool IsNotLetterOrDigit(char16_t c) {
    return !WikiSearchText::IsLetterOrDigit(c);
}
bool IsWhiteSpace(char16_t c) {
    return Utf16Text::IsWhiteSpace(c);
}

// The diaeresis may stand anywhere in the decomposition, so a tone mark beside it does not hide
// the ü.
bool StandsForUUmlaut(char16_t c) {
    if (c < 0x00C0 || c > 0x1EFF)
        return false;
    const auto* decomposition = LatinMarks::DecompositionOf(c);
    return decomposition != nullptr && (decomposition->Base() == u'u' || decomposition->Base() == u'U') &&
           decomposition->Text().find(u'\u0308') != std::u16string_view::npos;
}

// The Pinyin forms of one display text: the key without joiners and with "u" for "ü" and "v", word
// starts, and inside each word the starts of its syllables where the first splits fit the key.
class PinyinFormBuilder {
public:
    explicit PinyinFormBuilder(std::u16string_view display) : display_(display) {}

    // Works once per builder: the key, the starts and the positions are not cleared, so a second
    // call would append to the first result. The builder holds a view, so the display text must
    // outlive it.
    void AddTo(std::vector<WikiSearchForm>& forms) {
        for (std::size_t i = 0; i < display_.size(); ++i) {
            const char16_t c = display_[i];
            if (LatinMarks::IsCombiningMark(c)) {
                // A diaeresis on a u makes it ü; every other mark is dropped.
                if (c == 0x0308 && wordStart_ && key_.size() > wordKeyStart_ && key_.back() == u'u' &&
                    std::find(vPositions_.begin(), vPositions_.end(), key_.size() - 1) == vPositions_.end()) {
                    vPositions_.push_back(key_.size() - 1);
                    hasUUmlaut_ = true;
                }
                // Skipping Append keeps a mark from ending the word, so a syllable with a separate
                // tone mark stays whole for the split.
                continue;
            }
            const auto folded = WikiSearchText::FoldChar(c, false);
            if (folded.Folded == u'u' && StandsForUUmlaut(c)) {
                // The u is not in the key yet, so its index is the current size; for a separate
                // diaeresis above it is already there, hence size - 1.
                vPositions_.push_back(key_.size());
                hasUUmlaut_ = true;
            }
            Append(folded.Folded, i);
            if (folded.Extra)
                Append(*folded.Extra, i);
        }
        // No separator follows the last word, so its syllables are added here.
        EndWord(display_.size());

        // Several splits of one word can add the same start twice or out of order: splits of 4+5
        // and 2+2+5 units add 4, then 2 and 4, which become 2 and 4.
        std::sort(starts_.begin(), starts_.end());
        starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
        WikiSearchForm first{Utf16Text::ToUtf8(key_), starts_};
        WikiSearchText::AddForm(forms, std::move(first));
        // Replacing u by v keeps the length, so both forms share the starts. "lü" gives "lu" and
        // "lv"; a typed "lv" gives only "lu", as it sets no flag.
        if (hasUUmlaut_) {
            std::u16string withV = key_;
            for (const std::size_t position : vPositions_)
                withV[position] = u'v';
            WikiSearchText::AddForm(forms, WikiSearchForm{Utf16Text::ToUtf8(withV), starts_});
        }
    }

private:
    void Append(char16_t c, std::size_t position) {
        const bool joiner = WikiSearchText::IsJoiner(c);
        const bool letter = !joiner && WikiSearchText::IsLetterOrDigit(c);
        const bool cjk = WikiSearchText::IsCjk(c);
        // Must run before the start fields change, because EndWord measures the word being closed
        // with them. A CJK character closes the word before it and is a word by itself.
        if (!(letter && inWord_ && !cjk))
            EndWord(position);
        if (letter && (!inWord_ || cjk)) {
            starts_.push_back(static_cast<std::int32_t>(key_.size()));
            wordStart_ = position;
            wordKeyStart_ = key_.size();
        }
        // A joiner ends the word but leaves no unit in the key; other separators end it and stay
        // in the key.
        if (!joiner) {
            if (c == u'v')
                vPositions_.push_back(key_.size());
            key_.push_back(c == u'v' ? u'u' : c);
        }
        inWord_ = letter && !cjk;
    }

    // Splits the word as displayed and carries the syllable lengths over to the key. That holds
    // only where they add up to the word's key length, so the first split that does not fit ends
    // the search.
    void EndWord(std::size_t end) {
        if (!wordStart_)
            return;
        const std::size_t keyLength = key_.size() - wordKeyStart_;
        const auto splits = PinyinSyllables::Split(display_.substr(*wordStart_, end - *wordStart_), 4);
        for (const auto& split : splits) {
            std::size_t total = 0;
            for (const auto& syllable : split)
                total += Utf16Text::UnitsOfValidUtf8(syllable);
            if (total != keyLength)
                break;
            std::size_t position = wordKeyStart_;
            // The last syllable is left out, since its end is the word's end. "renshen" at key
            // position 0 splits into 3+4 units and adds start 3; start 0 came from Append.
            for (std::size_t s = 0; s + 1 < split.size(); ++s) {
                position += Utf16Text::UnitsOfValidUtf8(split[s]);
                starts_.push_back(static_cast<std::int32_t>(position));
            }
        }
        wordStart_.reset();
    }

    std::u16string_view display_;
    std::u16string key_;
    std::vector<std::int32_t> starts_;
    // Indexes in key_ of each u that stands for ü or v.
    std::vector<std::size_t> vPositions_;
    // Index in display_, while wordKeyStart_ counts in key_; empty when no word is open.
    std::optional<std::size_t> wordStart_;
    std::size_t wordKeyStart_ = 0;
    // False after a CJK character although its word is still open, so the next letter starts a new
    // one.
    bool inWord_ = false;
    bool hasUUmlaut_ = false;
};

} // namespace

// Starts count kept characters, not characters of the input. With splitDigits a change between
// digit and non-digit also starts a word: "ab12c" gives 0, 2 and 4.
WikiSearchForm SearchFolding::Build(std::u16string_view folded, WikiSearchText::StripCharacter strip,
                                    bool splitDigits) {
    std::u16string key;
    key.reserve(folded.size());
    std::vector<std::int32_t> starts;
    bool previousInWord = false;
    bool previousDigit = false;
    for (const char16_t c : folded) {
        const bool letterOrDigit = WikiSearchText::IsLetterOrDigit(c);
        const bool cjk = WikiSearchText::IsCjk(c);
        const bool digit = IsDigit(c);
        if (!strip(c)) {
            if (letterOrDigit && (!previousInWord || cjk || (splitDigits && digit != previousDigit)))
                starts.push_back(static_cast<std::int32_t>(key.size()));
            key.push_back(c);
        }
        // A stripped character still parts words: "Ren-Shen" gives starts at r and s.
        previousInWord = letterOrDigit && !cjk;
        previousDigit = digit;
    }
    return {Utf16Text::ToUtf8(key), std::move(starts)};
}

std::vector<WikiSearchForm> SearchFolding::BuildForms(std::u16string_view display,
                                                      std::string_view normalization) {
    std::vector<WikiSearchForm> forms;
    if (display.empty())
        return forms;
    // The lowercased text with all its characters comes first; the folded form without joiners is
    // added only if its key differs.
    if (normalization == NameNormalizations::None) {
        WikiSearchText::AddForm(forms, Build(Utf16Text::Lower(display), StripsNothing, false));
        WikiSearchText::AddForm(forms, Build(FoldDisplay(display), WikiSearchText::IsJoiner, false));
    } else if (normalization == NameNormalizations::Pinyin) {
        PinyinFormBuilder(display).AddTo(forms);
    } else if (normalization == NameNormalizations::Hanzi) {
        WikiSearchText::AddForm(forms, Build(FoldDisplay(display), IsWhiteSpace, false));
    } else if (normalization == NameNormalizations::Code) {
        WikiSearchText::AddForm(forms, Build(FoldDisplay(display), IsNotLetterOrDigit, true));
    } else {
        // A text with umlauts gets a second form built from its umlaut pairs. Composing first lets
        // a letter with a separate diaeresis count as one character.
        WikiSearchText::AddForm(forms, Build(FoldDisplay(display), WikiSearchText::IsJoiner, false));
        if (HasUmlaut(display))
            WikiSearchText::AddForm(forms, Build(FoldDisplay(WithUmlautPairs(Composed(display))),
                                                 WikiSearchText::IsJoiner, false));
    }
    return forms;
}

WikiSearchForm WikiSearchText::Build(std::string_view folded, StripCharacter strip, bool splitDigits) {
    return SearchFolding::Build(Utf16Text::FromUtf8(folded), strip, splitDigits);
}

// Keys alone are compared: a later form with the same key is dropped even if its starts differ.
void WikiSearchText::AddForm(std::vector<WikiSearchForm>& forms, WikiSearchForm form) {
    if (form.Key.empty())
        return;
    for (const auto& existing : forms)
        if (existing.Key == form.Key)
            return;
    forms.push_back(std::move(form));
}

void WikiSearchText::AddPinyinForms(std::vector<WikiSearchForm>& forms, std::string_view display) {
    // Kept in a local because the builder only views it.
    const std::u16string text = Utf16Text::FromUtf8(display);
    PinyinFormBuilder(text).AddTo(forms);
}

std::vector<WikiSearchForm> WikiSearchText::BuildForms(std::string_view display,
                                                       std::string_view normalization) {
    return SearchFolding::BuildForms(Utf16Text::FromUtf8(display), normalization);
}

const WikiSearchName& WikiSearchName::Empty() {
    static const WikiSearchName empty("", std::string(NameNormalizations::Text), {});
    return empty;
}

WikiSearchName WikiSearchName::Of(std::string_view text, std::string_view normalization) {
    std::string display = NameText::Display(text);
    // A blank name yields the shared empty name, whatever normalization was asked for.
    if (display.empty())
        return Empty();
    const auto n = NameNormalizations::Of(normalization);
    // The forms must be built before display is moved into the result.
    auto forms = SearchFolding::BuildForms(Utf16Text::FromUtf8(display), n);
    return WikiSearchName(std::move(display), std::string(n), std::move(forms));
}

} // namespace KAVIRON::Wiki::Contracts::Names
