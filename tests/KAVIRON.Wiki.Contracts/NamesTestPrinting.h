/*
 * Gives GoogleTest a text form for the records the tests compare, some through ToPrintable and
 * others field by field. GoogleTest finds PrintTo by argument-dependent lookup, so an overload
 * must sit in the namespace of the type it prints and be visible where an assertion uses it. The
 * functions are inline so that more than one source can include the header.
 */
#pragma once

#include <KAVIRON.Wiki.Contracts/Names/NameTemplateError.h>
#include <KAVIRON.Wiki.Contracts/Names/ResolvedName.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexTerm.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchWord.h>
#include <KAVIRON.Wiki.Contracts/Translations/ComposedTranslation.h>
#include <KAVIRON.Wiki.Contracts/Translations/LocalizedValue.h>
#include <ostream>
#include <string>

// Readable failure output for the small value records of names and translations.
namespace KAVIRON::Wiki::Contracts::Names {

inline void PrintTo(const WikiSearchWord& word, std::ostream* out) {
    *out << Velmora::Core::ToPrintable(word);
}
inline void PrintTo(const ResolvedName& name, std::ostream* out) {
    *out << Velmora::Core::ToPrintable(name);
}
inline void PrintTo(const NameTemplateError& error, std::ostream* out) {
    *out << Velmora::Core::ToPrintable(error);
}
inline void PrintTo(const NameTemplateDiagnostic& d, std::ostream* out) {
    *out << Velmora::Core::ToPrintable(d);
}

// Key gui with starts 0 and 5 prints as gui [0, 5]; without starts, empty brackets remain.
inline void PrintTo(const WikiSearchForm& form, std::ostream* out) {
    *out << form.Key << " [";
    for (std::size_t i = 0; i < form.Starts.size(); ++i)
        *out << (i == 0 ? "" : ", ") << form.Starts[i];
    *out << "]";
}

inline void PrintTo(const WikiSearchPinyinWord& word, std::ostream* out) {
    PrintTo(word.Word, out);
    // A slash opens each split, so xi an and xian print as / xi an / xian.
    for (const auto& split : word.Splits) {
        *out << " /";
        for (const auto& syllable : split)
            *out << " " << syllable;
    }
}

// The colon is printed even when no alternatives follow.
inline void PrintTo(const WikiSearchIndexTerm& term, std::ostream* out) {
    *out << term.Text << (term.IsPinyin ? " (Pinyin):" : ":");
    for (const auto& alternative : term.Alternatives)
        *out << " " << alternative;
}

} // namespace KAVIRON::Wiki::Contracts::Names

namespace KAVIRON::Wiki::Contracts::Translations {

inline void PrintTo(const LocalizedValue& value, std::ostream* out) {
    *out << Velmora::Core::ToPrintable(value);
}

} // namespace KAVIRON::Wiki::Contracts::Translations
