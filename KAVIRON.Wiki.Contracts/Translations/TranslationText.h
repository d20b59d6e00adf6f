#pragma once

#include <Velmora.Core/Record.h>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Translations {

/// An article's content and caution text in one further language. Every member may be absent.
struct TranslationText {
    /// The translated content as block JSON (an array of block objects), held as one text.
    std::optional<std::string> Content;
    std::optional<std::string> CautionText;
    /// "released" for a released translation; every other value is a draft.
    std::optional<std::string> Status;
    /// Keys of the blocks whose translation lags behind the source content; "#cave" stands for the
    /// caution text.
    std::optional<std::vector<std::optional<std::string>>> OutdatedBlockIds;

    bool operator==(const TranslationText&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Translations

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Translations::TranslationText> {
    using T = KAVIRON::Wiki::Contracts::Translations::TranslationText;
    static constexpr std::string_view Name = "TranslationText";
    static constexpr auto Members =
        std::tuple{Member("Content", &T::Content), Member("CautionText", &T::CautionText),
                   Member("Status", &T::Status), Member("OutdatedBlockIds", &T::OutdatedBlockIds)};
};
