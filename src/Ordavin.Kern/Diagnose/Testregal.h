#pragma once

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <Velmora.Core/Dezimal.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace Ordavin::Kern::Diagnose {

/// A small, complete shelf of the medicine library with fixed content: one book, four single herbs, a
/// classical formula with two preparation variants, a patent medicine and an acupoint. It lets the
/// library be exercised without a real release: the self-test uses it, and the program installs it into
/// an empty library in test operation.
class Testregal {
public:
    /// Writes the shelf "ordavin-test" of the release number into the folder (made when missing) and
    /// returns the file's full path. An earlier file of that name is deleted first. Nothing of the
    /// writer keeps the file open afterwards. Every failure reaches the caller; a partly written file
    /// may remain, and the next call deletes it.
    static std::string Bauen(const std::string& ordner, std::int32_t release);

    /// Writes a shelf of one book holding the given articles, the same way: the file of the code and
    /// release in the folder (made when missing), an earlier file of that name deleted first.
    static std::string Schreiben(const std::string& ordner, std::string_view code, std::string_view name,
                                 std::int32_t release,
                                 const std::vector<KAVIRON::Wiki::Contracts::Dto::ArticleDto>& artikel);

    /// The seven articles, in the order of the book.
    static std::vector<KAVIRON::Wiki::Contracts::Dto::ArticleDto> Artikel();

    using Dosis = std::pair<std::string_view, Velmora::Core::Dezimal>;
    /// One single herb with one single-ingredient variant per dose (dosage form and grams).
    static KAVIRON::Wiki::Contracts::Dto::ArticleDto
    Arznei(std::int64_t dokumentId, std::string_view titel, std::string_view pinyin, std::string_view hanzi,
           std::string_view latein, std::string_view pharmLatein, std::string_view deutsch,
           const std::vector<Dosis>& dosen);

    /// Substance, role, the substance's own article, amount.
    using Zutat = std::tuple<std::string_view, std::optional<std::string_view>, std::optional<std::int64_t>,
                             Velmora::Core::Dezimal>;
    /// One formula variant: grams for an ingredient with an article, millilitres for one without.
    static KAVIRON::Wiki::Contracts::Dto::RecipeVariantDto Variante(std::string_view darreichungsform,
                                                                    const std::vector<Zutat>& zutaten);

    /// The names in the given order; a text whose display form is empty removes its key instead.
    static KAVIRON::Wiki::Contracts::Names::NameSet
    Namen(const std::vector<std::pair<std::string_view, std::string_view>>& namen);
};

} // namespace Ordavin::Kern::Diagnose
