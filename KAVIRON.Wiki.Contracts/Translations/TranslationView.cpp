/*
 * Builds the view of an article in one language from its source content and its translations.
 * Parse turns block JSON into keyed blocks in display order. A Composer gathers the usable
 * translations, takes the first along the language chain, replaces outdated blocks from later
 * languages or the source, adds new source blocks, then chooses the caution text and words the
 * notice. Serialize numbers the blocks afresh and writes them out. Source and translations are
 * matched by block key alone, so both have to go through the same Parse.
 */
#include "TranslationView.h"

#include "TolerantJson.h"
#include "TranslationFingerprints.h"
#include "TranslationLanguages.h"

#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <map>
#include <set>

namespace KAVIRON::Wiki::Contracts::Translations {
namespace {

using Velmora::Core::JsonValue;
using BlockEntry = TranslationView::BlockEntry;

constexpr std::string_view NotTranslated = "Nicht übersetzt – angezeigt: ";
constexpr std::string_view CautionKey = "#cave";

bool IsBlank(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

// One usable translation while composing.
struct Parsed {
    // Points into the caller's translation map, which must outlive the composer.
    const TranslationText* Text;
    std::vector<BlockEntry> Blocks;
    std::set<std::string, std::less<>> Outdated;

    const BlockEntry* Find(std::string_view key) const {
        for (const auto& entry : Blocks)
            if (entry.Key == key)
                return &entry;
        return nullptr;
    }
};

const BlockEntry* FindIn(const std::vector<BlockEntry>& entries, std::string_view key) {
    for (const auto& entry : entries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

// Line breaks are CRLF on every platform, followed by two spaces per level.
void NewLine(std::string& out, std::size_t depth) {
    out += "\r\n";
    out.append(2 * depth, ' ');
}

// The layout of the program's indented JSON, with numbers written back as they were read.
void WriteIndented(const JsonValue& value, std::string& out, std::size_t depth) {
    switch (value.kind) {
    case JsonValue::Kind::Null:
        out += "null";
        return;
    case JsonValue::Kind::Bool:
        out += value.boolean ? "true" : "false";
        return;
    case JsonValue::Kind::Number:
        out += value.text;
        return;
    case JsonValue::Kind::String:
        out += '"';
        Velmora::Core::AppendJsonEscaped(out, value.text);
        out += '"';
        return;
    case JsonValue::Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < value.elements.size(); ++i) {
            out += i == 0 ? "" : ",";
            NewLine(out, depth + 1);
            WriteIndented(value.elements[i], out, depth + 1);
        }
        // An empty array gets no line break at all and stays "[]"; objects follow the same rule.
        if (!value.elements.empty())
            NewLine(out, depth);
        out += ']';
        return;
    case JsonValue::Kind::Object:
        out += '{';
        for (std::size_t i = 0; i < value.members.size(); ++i) {
            out += i == 0 ? "" : ",";
            NewLine(out, depth + 1);
            out += '"';
            Velmora::Core::AppendJsonEscaped(out, value.members[i].first);
            out += "\": ";
            WriteIndented(value.members[i].second, out, depth + 1);
        }
        if (!value.members.empty())
            NewLine(out, depth);
        out += '}';
        return;
    }
}

// Serves one call of Compose: the constructor fills usable_, and Run may be called once, because
// it moves the collected foreign blocks into its result. It keeps views and references to the
// arguments, so it must not outlive them.
class Composer {
public:
    Composer(std::optional<std::string_view> content, std::optional<std::string_view> cautionText,
             const TextMap<std::optional<TranslationText>>* translations, std::string_view language,
             const Settings::WikiCatalog& catalog, const TranslationViewOptions& options)
        : content_(content), cautionText_(cautionText), language_(language), catalog_(catalog),
          default_(catalog.DefaultLanguage.value_or("")),
          chain_(TranslationLanguages::Chain(catalog, language)) {
        for (const auto& key : chain_) {
            if (key == default_ || translations == nullptr)
                continue;
            const auto* found = translations->Find(key);
            if (found == nullptr || !*found)
                continue;
            const TranslationText& text = **found;
            // An absent status is unequal to "released" and therefore counts as a draft.
            if (text.Status != "released" && !options.IncludeDrafts)
                continue;
            // Unreadable content, or content without a single block object, rules the language out
            // entirely; its caution text is then not considered either.
            auto blocks = TranslationView::Parse(text.Content);
            if (!blocks || blocks->empty())
                continue;
            Parsed parsed{&text, std::move(*blocks), {}};
            if (text.OutdatedBlockIds)
                for (const auto& id : *text.OutdatedBlockIds)
                    if (id)
                        parsed.Outdated.insert(*id);
            usable_.emplace(key, std::move(parsed));
        }
    }

    ComposedTranslation Run() {
        // The default language is never in usable_, because its text is the source itself. Where
        // no key of the chain is usable, the source is returned unprocessed.
        const auto chosen = std::find_if(chain_.begin(), chain_.end(),
                                         [&](const auto& key) { return usable_.contains(key); });
        if (chosen == chain_.end())
            return Untranslated();
        const Parsed& translation = usable_.at(*chosen);
        source_ = TranslationView::Parse(content_);
        // With an unreadable source nobody can tell whether an outdated block still exists there,
        // so one such block is enough to show the source instead. Absent or blank content parses
        // to an empty list and does not end here.
        if (!source_ &&
            std::any_of(translation.Blocks.begin(), translation.Blocks.end(),
                        [&](const auto& entry) { return translation.Outdated.contains(entry.Key); }))
            return Untranslated();
        // Fallback searches these languages, so they must be set before the first block is
        // replaced.
        rest_.assign(chosen + 1, chain_.end());

        std::vector<BlockEntry> blocks;
        // The translation's own block order is kept. An outdated block gives way to a current one
        // of the same key, and disappears where the source no longer has that key or no
        // replacement is found.
        for (const auto& entry : translation.Blocks) {
            if (!translation.Outdated.contains(entry.Key))
                blocks.push_back(entry);
            else if (source_ && FindIn(*source_, entry.Key))
                if (auto fallback = Fallback(entry.Key))
                    blocks.push_back({entry.Key, std::move(*fallback)});
        }
        // Runs after the loop because it places each new block relative to those already in the
        // list.
        InsertAddedBlocks(translation, blocks);

        ComposedTranslation result;
        std::vector<JsonValue> objects;
        for (auto& entry : blocks)
            objects.push_back(std::move(entry.Block));
        result.Content = TranslationView::Serialize(std::move(objects));
        result.Language = *chosen;
        ChooseCaution(chosen, result);
        // Must precede the notice, which counts the foreign blocks in the result and compares the
        // languages set above.
        result.ForeignBlocks = std::move(foreign_);
        result.Notice = Notice(result);
        return result;
    }

private:
    // Blocks added to the source after the translation was made go in after their nearest earlier
    // neighbour of the source, or to the front.
    void InsertAddedBlocks(const Parsed& translation, std::vector<BlockEntry>& blocks) {
        if (!source_)
            return;
        std::set<std::string, std::less<>> keys;
        for (const auto& entry : translation.Blocks)
            keys.insert(entry.Key);
        const auto& source = *source_;
        for (std::size_t j = 0; j < source.size(); ++j) {
            const std::string& key = source[j].Key;
            // A new source block is added only if its key is listed as outdated; one that is in
            // neither the translation nor that list is left out.
            if (keys.contains(key) || !translation.Outdated.contains(key))
                continue;
            auto fallback = Fallback(key);
            if (!fallback)
                continue;
            // Walks back through the source from the new block: with source A, B, C and the list
            // A, C, block B goes in behind A. If no earlier neighbour is in the list, it goes to
            // the front. The position is searched anew for each block, since inserting invalidates
            // iterators.
            auto at = blocks.begin();
            for (std::size_t k = j; k > 0; --k) {
                const auto neighbour = std::find_if(blocks.begin(), blocks.end(), [&](const auto& entry) {
                    return entry.Key == source[k - 1].Key;
                });
                if (neighbour != blocks.end()) {
                    at = neighbour + 1;
                    break;
                }
            }
            blocks.insert(at, {key, std::move(*fallback)});
            // Two source blocks can share a key, as when an id is literally "a#2" beside two
            // blocks with id "a"; noting the key prevents a second insertion.
            keys.insert(key);
        }
    }

    // The same block from the next language that has it up to date, ending with the source.
    std::optional<JsonValue> Fallback(const std::string& key) {
        for (const auto& language : rest_) {
            // The source ends the search even when it lacks the block; languages listed behind the
            // default are not asked.
            if (language == default_) {
                const BlockEntry* entry = source_ ? FindIn(*source_, key) : nullptr;
                if (entry == nullptr)
                    return std::nullopt;
                // Finding a block also records its language, so a caller has to put the returned
                // block into the content, or the notice would count one too many.
                foreign_.Set(key, language);
                return entry->Block;
            }
            const auto found = usable_.find(language);
            if (found == usable_.end() || found->second.Outdated.contains(key))
                continue;
            if (const BlockEntry* entry = found->second.Find(key)) {
                foreign_.Set(key, language);
                return entry->Block;
            }
        }
        return std::nullopt;
    }

    // The caution text is chosen apart from the blocks, starting with the chosen language itself.
    // A blank text or one marked "#cave" passes the turn to the next language, and from the
    // default language on the source's text is used, even if that is absent.
    void ChooseCaution(std::vector<std::string>::const_iterator chosen, ComposedTranslation& result) const {
        for (auto language = chosen; language != chain_.end(); ++language) {
            if (*language == default_)
                break;
            const auto found = usable_.find(*language);
            if (found == usable_.end())
                continue;
            const auto& caution = found->second.Text->CautionText;
            if (!IsBlank(caution) && !found->second.Outdated.contains(CautionKey)) {
                result.CautionText = caution;
                result.CautionLanguage = *language;
                return;
            }
        }
        result.CautionText = SourceCaution();
        result.CautionLanguage = default_;
    }

    // Up to two parts are joined with " · ". An outdated caution text and two foreign blocks give
    // "Teilweise älter als das Original: Cave-Text und 2 Abschnitte noch nicht übersetzt". A
    // caution text from another language is mentioned only if it is not blank.
    std::optional<std::string> Notice(const ComposedTranslation& result) const {
        std::vector<std::string> parts;
        if (result.Language != language_)
            parts.push_back(std::string(NotTranslated) +
                            TranslationLanguages::Name(&catalog_, result.Language));
        std::vector<std::string> items;
        if (result.CautionLanguage != result.Language && !IsBlank(result.CautionText))
            items.emplace_back("Cave-Text");
        if (const std::size_t n = result.ForeignBlocks.size(); n == 1)
            items.emplace_back("1 Abschnitt");
        else if (n > 1)
            items.push_back(std::to_string(n) + " Abschnitte");
        if (!items.empty()) {
            std::string age = "Teilweise älter als das Original: ";
            for (std::size_t i = 0; i < items.size(); ++i)
                age += (i == 0 ? "" : " und ") + items[i];
            parts.push_back(age + " noch nicht übersetzt");
        }
        if (parts.empty())
            return std::nullopt;
        std::string notice = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i)
            notice += " · " + parts[i];
        return notice;
    }

    std::optional<std::string> SourceCaution() const {
        return cautionText_ ? std::optional<std::string>(*cautionText_) : std::nullopt;
    }

    // The source content is passed on exactly as received, without parsing or new Order numbers,
    // so this also works for content that is not valid JSON. An empty requested language produces
    // no notice.
    ComposedTranslation Untranslated() const {
        ComposedTranslation result;
        result.Content = std::string(content_.value_or(""));
        result.CautionText = SourceCaution();
        result.Language = default_;
        result.CautionLanguage = default_;
        if (!language_.empty() && language_ != default_)
            result.Notice = std::string(NotTranslated) + TranslationLanguages::Name(&catalog_, default_);
        return result;
    }

    std::optional<std::string_view> content_;
    std::optional<std::string_view> cautionText_;
    std::string_view language_;
    const Settings::WikiCatalog& catalog_;
    std::string default_;
    std::vector<std::string> chain_;
    std::map<std::string, Parsed, std::less<>> usable_;
    // Without a value the source could not be parsed, which differs from an empty list for a blank
    // source.
    std::optional<std::vector<BlockEntry>> source_;
    std::vector<std::string> rest_;
    TextMap<std::string> foreign_;
};

} // namespace

std::optional<std::vector<BlockEntry>> TranslationView::Parse(std::optional<std::string_view> content) {
    std::vector<BlockEntry> entries;
    // Text that is not valid UTF-8 is not tested for blankness but handed to the parser.
    if (!content ||
        (Velmora::Core::Text::IsValidUtf8(*content) && Velmora::Core::Text::Trim(*content).empty()))
        return entries;
    JsonValue document;
    try {
        document = TolerantJson::ParseElement(*content);
    } catch (const TolerantJsonError&) {
        return std::nullopt;
    }
    if (!document.IsArray())
        return std::nullopt;
    struct Sortable {
        std::int32_t Order;
        std::size_t Position;
        BlockEntry Entry;
    };
    std::vector<Sortable> blocks;
    TranslationFingerprints::Counters counters;
    for (std::size_t p = 0; p < document.elements.size(); ++p) {
        const JsonValue& element = document.elements[p];
        // Skipped elements still count as positions: in [1, {}] the object gets the key "@1", not
        // "@0".
        if (!element.IsObject())
            continue;
        // Keys are given in array order, before sorting, so the suffix of a repeated id depends on
        // its place in the array and not on its Order.
        std::string key = TranslationFingerprints::BlockKey(element, static_cast<std::int32_t>(p), counters);
        // ToNode has no value only for JSON null, and this element is an object, so it can be
        // dereferenced.
        blocks.push_back(
            {TranslationFingerprints::OrderOf(element), p, {std::move(key), *TolerantJson::ToNode(element)}});
    }
    // Equal orders keep their array order: blocks with Order 5, none and 5 come out as second,
    // first, third, since a missing Order is 0.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Sortable& a, const Sortable& b) {
        return a.Order != b.Order ? a.Order < b.Order : a.Position < b.Position;
    });
    for (auto& block : blocks)
        entries.push_back(std::move(block.Entry));
    return entries;
}

// Order is rewritten as 0, 1, 2 and so on because Parse sorts by it; with the old numbers, mixed
// blocks from several languages would fall out of sequence when read again.
std::string TranslationView::Serialize(std::vector<JsonValue> blocks) {
    JsonValue array;
    array.kind = JsonValue::Kind::Array;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        JsonValue block = std::move(blocks[i]);
        JsonValue order;
        order.kind = JsonValue::Kind::Number;
        order.text = std::to_string(i);
        const auto existing = std::find_if(block.members.begin(), block.members.end(),
                                           [](const auto& member) { return member.first == "Order"; });
        // An existing Order keeps its place among the members; otherwise it becomes the last one.
        if (existing != block.members.end())
            existing->second = std::move(order);
        else
            block.members.emplace_back("Order", std::move(order));
        array.elements.push_back(std::move(block));
    }
    std::string out;
    WriteIndented(array, out, 0);
    return out;
}

ComposedTranslation TranslationView::Compose(std::optional<std::string_view> content,
                                             std::optional<std::string_view> cautionText,
                                             const TextMap<std::optional<TranslationText>>* translations,
                                             std::string_view language, const Settings::WikiCatalog& catalog,
                                             const TranslationViewOptions& options) {
    return Composer(content, cautionText, translations, language, catalog, options).Run();
}

} // namespace KAVIRON::Wiki::Contracts::Translations
