#pragma once

#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace KAVIRON::Wiki::Contracts::Translations {

struct TranslationViewOptions {
    /// Translations whose status is not "released" are usable too.
    bool IncludeDrafts = false;

    bool operator==(const TranslationViewOptions&) const = default;
};

/// An article's content as a user sees it in one language.
struct ComposedTranslation {
    /// Block JSON.
    std::string Content;
    std::optional<std::string> CautionText;
    /// The language of `Content`.
    std::string Language;
    std::string CautionLanguage;
    /// Block key → language, for the blocks of `Content` that come from another language.
    TextMap<std::string> ForeignBlocks;
    /// The German notice for the user, where the language differs or parts are older than the source.
    std::optional<std::string> Notice;

    bool operator==(const ComposedTranslation&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Translations

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Translations::TranslationViewOptions> {
    using O = KAVIRON::Wiki::Contracts::Translations::TranslationViewOptions;
    static constexpr std::string_view Name = "TranslationViewOptions";
    static constexpr auto Members = std::tuple{Member("IncludeDrafts", &O::IncludeDrafts)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Translations::ComposedTranslation> {
    using C = KAVIRON::Wiki::Contracts::Translations::ComposedTranslation;
    static constexpr std::string_view Name = "ComposedTranslation";
    static constexpr auto Members = std::tuple{
        Member("Content", &C::Content),
        Member("CautionText", &C::CautionText),
        Member("Language", &C::Language),
        Member("CautionLanguage", &C::CautionLanguage),
        Member("ForeignBlocks", &C::ForeignBlocks),
        Member("Notice", &C::Notice),
    };
};

} // namespace Velmora::Core
