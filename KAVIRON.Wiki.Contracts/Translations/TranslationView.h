#pragma once

#include "ComposedTranslation.h"
#include "TranslationText.h"

#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/JsonReader.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Translations {

/// Composes what a user sees of an article in a language from its source content (block JSON in the
/// catalog's default language), its caution text and its translations, walking the language chain:
/// the first usable translation supplies the blocks, its outdated blocks come from the next language
/// that has them up to date (in the end the source), blocks added to the source since are inserted,
/// and a German notice says where the language differs or parts are older than the source.
class TranslationView {
public:
    /// A block of a document: its key and the block object.
    struct BlockEntry {
        std::string Key;
        Velmora::Core::JsonValue Block;
    };

    /// Never fails for malformed JSON: such a translation is not usable, such a source counts as
    /// absent. The inputs are not changed.
    static ComposedTranslation Compose(std::optional<std::string_view> content,
                                       std::optional<std::string_view> cautionText,
                                       const TextMap<std::optional<TranslationText>>* translations,
                                       std::string_view language, const Settings::WikiCatalog& catalog,
                                       const TranslationViewOptions& options = {});

    /// The blocks of block JSON in display order ("Order", then position); empty for a blank text, none
    /// for malformed JSON or a value that is not an array. Elements that are not objects are skipped.
    static std::optional<std::vector<BlockEntry>> Parse(std::optional<std::string_view> content);

    /// The blocks as a JSON array with "Order" set to 0, 1, 2, … in their order, indented by two blanks
    /// with CR LF line ends, pure ASCII, numbers as they were read.
    static std::string Serialize(std::vector<Velmora::Core::JsonValue> blocks);
};

} // namespace KAVIRON::Wiki::Contracts::Translations
