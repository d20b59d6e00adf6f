#pragma once

#include "BlockTextFragment.h"
#include "ContentBlock.h"
#include "IBlockReferenceResolver.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Blocks {

/// The fragments of a block document, computed only as they are read. Each reading starts again from
/// the beginning; the sequence holds the blocks (which must outlive it) and the resolver, nothing else.
class BlockTextFragments {
public:
    class Iterator {
    public:
        using iterator_concept = std::input_iterator_tag;
        using value_type = BlockTextFragment;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;

        const BlockTextFragment& operator*() const { return *current_; }
        const BlockTextFragment* operator->() const { return &*current_; }
        Iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return !current_; }

    private:
        friend class BlockTextFragments;
        Iterator(std::vector<const ContentBlock*> ordered, const IBlockReferenceResolver* resolver);

        /// The blocks without nulls, in `Order`.
        std::vector<const ContentBlock*> ordered_;
        std::size_t next_ = 0;
        std::optional<std::string> heading_;
        const IBlockReferenceResolver* resolver_ = nullptr;
        std::optional<BlockTextFragment> current_;
    };

    BlockTextFragments(std::span<const std::unique_ptr<ContentBlock>> blocks,
                       const IBlockReferenceResolver* resolver)
        : blocks_(blocks), resolver_(resolver) {}

    Iterator begin() const;
    std::default_sentinel_t end() const { return {}; }

private:
    std::span<const std::unique_ptr<ContentBlock>> blocks_;
    const IBlockReferenceResolver* resolver_;
};

/// Plain text of article content for the full-text index: per block the text it shows, and the two
/// HTML-to-text conversions the block kinds use. Pure functions; any thread may call them at once. Texts
/// are UTF-8: one that is not fails with Core::Text::InvalidUtf8.
class BlockInspector {
public:
    BlockInspector() = delete;

    /// One fragment per block that has text, in `Order` (equal orders keep the input order), each with
    /// the heading it stands under. Null blocks are skipped.
    static BlockTextFragments ExtractText(std::span<const std::unique_ptr<ContentBlock>> blocks,
                                          const IBlockReferenceResolver* resolver = nullptr);

    /// The text of one block: its pieces, each followed by one space, not yet normalised; blank pieces
    /// and pieces that are RTF documents are left out. A null block or a kind without text gives "".
    /// An HTML block whose template cannot be filled within the filler's bounds gives the text of its
    /// template without the fields that would take values.
    static std::string BlockText(const ContentBlock* block,
                                 const IBlockReferenceResolver* resolver = nullptr);

    /// The text of an HTML fragment: block-level tags become spaces, other tags vanish, character
    /// references are decoded, white space is normalised. Comments, scripts and styles are not dropped.
    static std::string HtmlToText(std::string_view html);

    /// The text of an HTML document or fragment with its comments and its head, title, style, script and
    /// template elements dropped first. With `keepLines` each block-level element keeps a line of its
    /// own: no empty lines, no white space at the start or end of a line.
    static std::string HtmlDocumentToText(std::string_view html, bool keepLines);

    /// Every run of white space one space, trimmed.
    static std::string Normalize(std::string_view text);
};

} // namespace Velmora::Blocks
