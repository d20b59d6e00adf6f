#pragma once

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Recipes {

/// What was chosen in the library to go onto a prescription.
struct RecipeSelection {
    std::int64_t DokumentId = 0;
    /// The article's resolved title.
    std::string Title;
    std::optional<std::string> RecipeType;
    Contracts::Dto::ArticleDto Article;
    /// Book and book entry it was chosen from; empty where the choice came from a search.
    std::optional<std::string> BookId;
    std::optional<std::string> ListId;
    /// The shelf that holds the article.
    std::string ShelfCode;

    bool operator==(const RecipeSelection&) const = default;
};

/// One line of a recipe draft.
struct RecipeDraftPosition {
    std::optional<std::int64_t> DokumentId;
    std::string Name;
    std::optional<Velmora::Core::Dezimal> Amount;
    std::optional<std::string> Unit;
    /// Role of an ingredient in a formula.
    std::optional<std::string> Role;
    std::optional<std::string> Notes;

    bool operator==(const RecipeDraftPosition&) const = default;
};

/// The prescription lines one library article gives in one dosage form.
struct RecipeDraft {
    std::int64_t SourceDokumentId = 0;
    /// The article's name on a prescription.
    std::string SourceName;
    std::optional<std::string> RecipeType;
    /// The unit name of the variant or dose that was used; none when none was.
    std::optional<std::string> Variant;
    /// In recipe order.
    std::vector<RecipeDraftPosition> Positions;
    /// What the user should know about the draft; none when there is nothing to say.
    std::optional<std::string> Notice;

    bool operator==(const RecipeDraft&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Recipes

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Recipes::RecipeSelection> {
    using S = KAVIRON::Wiki::Client::Core::Recipes::RecipeSelection;
    static constexpr std::string_view Name = "RecipeSelection";
    static constexpr auto Members =
        std::tuple{Member("DokumentId", &S::DokumentId), Member("Title", &S::Title),
                   Member("RecipeType", &S::RecipeType), Member("Article", &S::Article),
                   Member("BookId", &S::BookId),         Member("ListId", &S::ListId),
                   Member("ShelfCode", &S::ShelfCode)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Recipes::RecipeDraftPosition> {
    using P = KAVIRON::Wiki::Client::Core::Recipes::RecipeDraftPosition;
    static constexpr std::string_view Name = "RecipeDraftPosition";
    static constexpr auto Members = std::tuple{Member("DokumentId", &P::DokumentId),
                                               Member("Name", &P::Name),
                                               Member("Amount", &P::Amount),
                                               Member("Unit", &P::Unit),
                                               Member("Role", &P::Role),
                                               Member("Notes", &P::Notes)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Recipes::RecipeDraft> {
    using D = KAVIRON::Wiki::Client::Core::Recipes::RecipeDraft;
    static constexpr std::string_view Name = "RecipeDraft";
    static constexpr auto Members = std::tuple{Member("SourceDokumentId", &D::SourceDokumentId),
                                               Member("SourceName", &D::SourceName),
                                               Member("RecipeType", &D::RecipeType),
                                               Member("Variant", &D::Variant),
                                               Member("Positions", &D::Positions),
                                               Member("Notice", &D::Notice)};
};

} // namespace Velmora::Core
