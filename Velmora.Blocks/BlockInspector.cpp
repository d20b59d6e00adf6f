/*
 * Turns the blocks of an article into plain text for the full-text index, one fragment at a time.
 * The iterator sorts the non-null blocks once, then each step carries the latest heading along,
 * collects a block's pieces, normalises them and stops at the first block that leaves any text.
 * HTML passes through regular expressions in a fixed order: hidden elements go first, then
 * block-level tags, then the other tags, and only then are character references decoded. Titles of
 * links come from the resolver, which is handed down through each helper that may meet a link.
 */
#include "BlockInspector.h"

#include "BlockReferences.h"
#include "HtmlBlock.h"
#include "HtmlBlockFieldScanner.h"
#include "HtmlBlockFields.h"
#include "HtmlBlockFillError.h"
#include "HtmlDecode.h"
#include "LinkBlocks.h"
#include "ListBlocks.h"
#include "MediaBlocks.h"
#include "Regex.h"
#include "SimpleBlocks.h"
#include "TableBlocks.h"
#include "WhiteSpace.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace Velmora::Blocks {
namespace {

const Regex& BlockTagPattern() {
    // Built on the first call and shared afterwards; initialising a local static is thread-safe.
    // The word boundary after the name keeps "p" from matching "param", and makes the search go on
    // from "p" to "pre" for a pre tag.
    static const Regex pattern(
        R"re(</?(?:p|div|br|li|ul|ol|td|th|tr|table|thead|tbody|tfoot|h[1-6]|blockquote|pre|)re"
        R"re(dd|dt|dl|hr|section|article|figure|figcaption)\b[^>]*>)re",
        Regex::IgnoreCase);
    return pattern;
}

const Regex& TagPattern() {
    static const Regex pattern(R"re(<[^>]+>)re");
    return pattern;
}

const Regex& WhitespacePattern() {
    static const Regex pattern(R"re(\s+)re");
    return pattern;
}

// The back reference ties the end tag to the name that opened the element, so a style end tag
// inside a script does not end the script. The lazy match stops at the first such end tag, and
// DotAll lets it run across line breaks.
const Regex& HiddenContentPattern() {
    static const Regex pattern(R"re(<!--.*?-->|<(head|title|style|script|template)\b[^>]*>.*?</\1\s*>)re",
                               Regex::IgnoreCase | Regex::DotAll);
    return pattern;
}

/// The text buffer of one block.
class Pieces {
public:
    void Add(std::string_view piece) {
        if (IsBlank(piece))
            return;
        // An RTF document stored as text is no readable text.
        if (Core::Text::Trim(piece).starts_with("{\\rtf"))
            return;
        // The space keeps neighbours apart: "Dose" and "5 mg" give "Dose 5 mg ", not "Dose5 mg".
        // The last space stays until Normalize trims it.
        text_.append(piece);
        text_ += ' ';
    }
    // Without this overload a std::string argument would be ambiguous, as it converts equally well
    // to a string_view and to an optional string.
    void Add(const std::string& piece) { Add(std::string_view(piece)); }
    void Add(const std::optional<std::string>& piece) {
        if (piece)
            Add(std::string_view(*piece));
    }

    // Moves the buffer out, so it must be the last call on the object.
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// The template as it stands with every field that would take a value left out.
std::string WithoutFilledFields(std::string_view html) {
    std::string out;
    std::size_t pos = 0;
    for (const auto& place : HtmlBlockFields::Scanner(html).Run().Places) {
        // Places that take no value stay in the text as written. A place that starts inside one
        // already cut is skipped, or the unsigned difference below would wrap: after a cut from 10
        // to 18, a place at 12 adds nothing.
        if (place.Use == HtmlBlockFieldUse::None || place.Offset < pos)
            continue;
        out.append(html.substr(pos, place.Offset - pos));
        pos = place.Offset + place.Size;
    }
    // The rest after the last cut, or the whole template when nothing was cut.
    out.append(html.substr(pos));
    return out;
}

// Both the list itself and each of its entries may be null, so the helpers test the two
// separately.
template <typename T> using List = std::optional<std::vector<std::optional<T>>>;

// The visible text of an entry that may stand for a link.
template <typename Item>
std::optional<std::string> ItemText(const Item& item, const IBlockReferenceResolver* resolver) {
    // The flag decides, not the presence of a link: an entry marked as a link but without one
    // gives no text, even if its own text is set.
    if (!item.IsLink)
        return item.Text;
    if (!item.LinkItem)
        return std::nullopt;
    return BlockReferences::GetTitle(*item.LinkItem, resolver);
}

// Each entry before its sub-entries, to any depth.
void AddListText(Pieces& pieces, const List<ListItem>& items, const IBlockReferenceResolver* resolver) {
    if (!items)
        return;
    for (const auto& item : *items) {
        // A null entry is passed over; the recursion below ends at an entry whose sub-list is null
        // or empty.
        if (!item)
            continue;
        pieces.Add(ItemText(*item, resolver));
        AddListText(pieces, item->SubItems, resolver);
    }
}

void AddTableText(Pieces& pieces, const TableBlock& table, const IBlockReferenceResolver* resolver) {
    // A named empty vector lets the conditional below yield a reference in both cases; a temporary
    // in its place would make it copy the columns of every table.
    static const std::vector<std::optional<TableColumn>> NoColumns;
    const auto& columns = table.Columns ? *table.Columns : NoColumns;
    if (table.ShowHeader)
        for (const auto& column : columns)
            if (column)
                pieces.Add(column->Name);
    if (!table.Rows)
        return;
    for (const auto& row : *table.Rows) {
        if (!row || !row->Cells)
            continue;
        // The columns lead, not the cells: text comes out in column order, and a cell whose id
        // belongs to no column is left out.
        for (const auto& column : columns) {
            if (!column)
                continue;
            const auto* cell = row->Cells->Find(column->Id);
            if (cell == nullptr || !*cell)
                continue;
            // The column's type selects the member to read, so a string left in a cell of a number
            // column is not indexed.
            switch (column->Type) {
            case TableColumnType::Text:
            case TableColumnType::Select:
                pieces.Add((*cell)->StringValue);
                break;
            case TableColumnType::Link:
                if ((*cell)->LinkItemValue)
                    pieces.Add(BlockReferences::GetTitle(*(*cell)->LinkItemValue, resolver));
                break;
            case TableColumnType::WholeNumber:
            case TableColumnType::DecimalNumer:
            case TableColumnType::Icon:
                break;
            }
        }
    }
}

// The flat counterpart of AddListText, for entries without sub-entries.
template <typename Item>
void AddItems(Pieces& pieces, const List<Item>& items, const IBlockReferenceResolver* resolver) {
    if (!items)
        return;
    for (const auto& item : *items)
        if (item)
            pieces.Add(ItemText(*item, resolver));
}

// The first cast that fits decides, so a class derived from another kind tested here would have to
// be tested before it.
void AddBlockText(Pieces& pieces, const ContentBlock& block, const IBlockReferenceResolver* resolver) {
    if (const auto* heading = dynamic_cast<const HeadingBlock*>(&block)) {
        pieces.Add(heading->Text);
    } else if (const auto* text = dynamic_cast<const TextBlock*>(&block)) {
        // Code is taken literally. As HTML, "a < b && c > d" would lose everything from "<" to ">"
        // as a tag and end up as "a d".
        if (text->Style == TextStyle::Code)
            pieces.Add(text->Content);
        else if (text->Content)
            pieces.Add(BlockInspector::HtmlToText(*text->Content));
    } else if (const auto* list = dynamic_cast<const ListBlock*>(&block)) {
        AddListText(pieces, list->Items, resolver);
    } else if (const auto* form = dynamic_cast<const FormBlock*>(&block)) {
        if (form->Items)
            for (const auto& item : *form->Items) {
                if (!item)
                    continue;
                pieces.Add(item->Caption);
                pieces.Add(ItemText(*item, resolver));
            }
    } else if (const auto* definitions = dynamic_cast<const DataDefinitionBlock*>(&block)) {
        if (definitions->Groups)
            for (const auto& group : *definitions->Groups) {
                if (!group)
                    continue;
                pieces.Add(group->Term);
                AddItems(pieces, group->Definitions, resolver);
            }
    } else if (const auto* link = dynamic_cast<const LinkBlock*>(&block)) {
        if (link->LinkItem) {
            pieces.Add(BlockReferences::GetTitle(*link->LinkItem, resolver));
            pieces.Add(link->LinkItem->Description);
        }
    } else if (const auto* button = dynamic_cast<const ButtonBlock*>(&block)) {
        if (button->LinkItem) {
            pieces.Add(BlockReferences::GetButtonText(*button->LinkItem, resolver));
            pieces.Add(button->LinkItem->Description);
        }
    } else if (const auto* table = dynamic_cast<const TableBlock*>(&block)) {
        AddTableText(pieces, *table, resolver);
    } else if (const auto* comparison = dynamic_cast<const ComparisonTableBlock*>(&block)) {
        if (comparison->Rows)
            for (const auto& row : *comparison->Rows) {
                if (!row)
                    continue;
                AddItems(pieces, row->LeftItems, resolver);
                AddItems(pieces, row->RightItems, resolver);
            }
    } else if (const auto* card = dynamic_cast<const InfoCardBlock*>(&block)) {
        pieces.Add(card->Title);
        if (card->Content)
            pieces.Add(BlockInspector::HtmlToText(*card->Content));
    } else if (const auto* image = dynamic_cast<const ImageBlock*>(&block)) {
        pieces.Add(image->Caption);
    } else if (const auto* imageText = dynamic_cast<const ImageTextBlock*>(&block)) {
        if (imageText->Text)
            pieces.Add(BlockInspector::HtmlToText(*imageText->Text));
    } else if (const auto* video = dynamic_cast<const VideoBlock*>(&block)) {
        pieces.Add(video->Caption);
    } else if (const auto* gallery = dynamic_cast<const MediaGalleryBlock*>(&block)) {
        if (gallery->Items)
            for (const auto& item : *gallery->Items)
                if (item)
                    pieces.Add(item->Caption);
    } else if (const auto* attachment = dynamic_cast<const AttachmentBlock*>(&block)) {
        pieces.Add(attachment->FileName);
        pieces.Add(attachment->Description);
    } else if (const auto* html = dynamic_cast<const HtmlBlock*>(&block)) {
        // One branch is a temporary, so the conditional makes a new string, and the reference
        // keeps it alive for both the filling and the fallback.
        const auto& markUp = html->Html ? *html->Html : std::string();
        std::string filled;
        try {
            filled = HtmlBlockFields::Fill(markUp, html->Values);
        } catch (const HtmlBlockFillError&) {
            // The bounds protect the program from a template built to exhaust it; the article's other
            // blocks and this block's own text still belong in the index.
            filled = WithoutFilledFields(markUp);
        }
        pieces.Add(BlockInspector::HtmlDocumentToText(filled, false));
    }
    // Dividers, spacers, unknown blocks and any other class have no text.
}

} // namespace

BlockTextFragments::Iterator::Iterator(std::vector<const ContentBlock*> ordered,
                                       const IBlockReferenceResolver* resolver)
    : ordered_(std::move(ordered)), resolver_(resolver) {
    // Moves to the first fragment at once, so that begin() can be dereferenced, or already equals
    // end() when no block has text.
    ++*this;
}

BlockTextFragments::Iterator& BlockTextFragments::Iterator::operator++() {
    // Cleared first, because an empty current fragment is what marks the end once the loop runs
    // out of blocks.
    current_.reset();
    while (next_ < ordered_.size()) {
        const auto* block = ordered_[next_++];
        // Every heading replaces the current one, whatever it holds, blank and null included.
        if (const auto* heading = dynamic_cast<const HeadingBlock*>(block))
            heading_ = heading->Text;
        // The heading is set before this, so a heading's own fragment carries itself: heading
        // "Dosis" and text "2 mg" give ("Dosis", "Dosis") and ("Dosis", "2 mg").
        auto text = BlockInspector::Normalize(BlockInspector::BlockText(block, resolver_));
        if (!text.empty()) {
            // The heading is copied, not moved, since the blocks after this one still stand under
            // it.
            current_ = BlockTextFragment{block, heading_, std::move(text)};
            break;
        }
    }
    return *this;
}

BlockTextFragments::Iterator BlockTextFragments::begin() const {
    std::vector<const ContentBlock*> ordered;
    ordered.reserve(blocks_.size());
    // Nulls must go before the sort, whose comparison dereferences both pointers.
    for (const auto& block : blocks_)
        if (block)
            ordered.push_back(block.get());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ContentBlock* a, const ContentBlock* b) { return a->Order < b->Order; });
    return Iterator(std::move(ordered), resolver_);
}

// Nothing is read here; failures while extracting text surface when the result is iterated.
BlockTextFragments BlockInspector::ExtractText(std::span<const std::unique_ptr<ContentBlock>> blocks,
                                               const IBlockReferenceResolver* resolver) {
    return BlockTextFragments(blocks, resolver);
}

std::string BlockInspector::BlockText(const ContentBlock* block, const IBlockReferenceResolver* resolver) {
    if (block == nullptr)
        return {};
    Pieces pieces;
    AddBlockText(pieces, *block, resolver);
    return pieces.Take();
}

std::string BlockInspector::HtmlToText(std::string_view html) {
    if (IsBlank(html))
        return {};
    // Block-level tags must be replaced before the general pattern removes them without a gap:
    // paragraphs "A" and "B" give "A B", while a bold "5" followed by "mg" stays "5mg".
    const auto spaced = BlockTagPattern().Replace(html, " ");
    // Decoding comes after the tags are gone, so encoded mark-up («&lt;p&gt;») stays as text.
    return Normalize(HtmlDecode(TagPattern().Replace(spaced, "")));
}

std::string BlockInspector::HtmlDocumentToText(std::string_view html, bool keepLines) {
    if (IsBlank(html))
        return {};
    // Must run while the tags still stand; afterwards the source of a script could no longer be
    // told from text.
    const auto visible = HiddenContentPattern().Replace(html, " ");
    if (!keepLines)
        return HtmlToText(visible);
    // White space is collapsed first, so a line break in the source becomes a space and only
    // block-level tags start a line here.
    const auto lined = BlockTagPattern().Replace(WhitespacePattern().Replace(visible, " "), "\n");
    const auto text = HtmlDecode(TagPattern().Replace(lined, ""));
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const auto line = Normalize(std::string_view(text).substr(start, end - start));
        if (!line.empty()) {
            // The break goes between two non-empty lines only, so the empty pieces between
            // adjacent tags leave no trace: "\na b\n\nc\n" gives "a b\nc".
            if (!out.empty())
                out += '\n';
            out += line;
        }
        start = end + 1;
    }
    return out;
}

std::string BlockInspector::Normalize(std::string_view text) {
    if (IsBlank(text))
        return {};
    // Collapsing first leaves at most one space at each end for Trim: " a \n b " becomes " a b ",
    // then "a b".
    return std::string(Core::Text::Trim(WhitespacePattern().Replace(text, " ")));
}

} // namespace Velmora::Blocks
