#pragma once

#include "INameValues.h"
#include "NameRenderContext.h"
#include "NameTemplateError.h"

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// A parsed name template such as "{lat|name:*}[ ({pinyin})]": literal text, placeholders whose keys
/// are alternatives, and optional groups that show only where their names exist. Immutable once built;
/// rendering keeps its state per call, so one template serves any number of threads.
class NameTemplate {
public:
    /// Optional groups nest to at most this many levels.
    static constexpr std::int32_t MaxDepth = 32;

    /// One key alternative of a placeholder.
    struct KeyOccurrence {
        /// As written: "name:*", "lat".
        std::string Key;
        std::string System;
        /// The language token, "*" for the star, none for a key without colon.
        std::optional<std::string> Language;
        /// Index of the key's first character in the template, in UTF-16 code units.
        std::int32_t Position = 0;

        bool operator==(const KeyOccurrence&) const = default;
    };

    /// Literal text with its escapes resolved.
    struct TextNode {
        std::string Text;
        bool operator==(const TextNode&) const = default;
    };
    /// A placeholder with its key alternatives in source order.
    struct SlotNode {
        std::vector<KeyOccurrence> Alternatives;
        bool operator==(const SlotNode&) const = default;
    };
    struct Node;
    /// An optional group with its alternatives, each a sequence of nodes.
    struct OptionalNode {
        std::vector<std::vector<Node>> Alternatives;
        /// Some alternative holds a placeholder, directly or in a nested group that has one.
        bool HasSlots = false;
        bool operator==(const OptionalNode& other) const;
    };
    struct Node {
        std::variant<TextNode, SlotNode, OptionalNode> Value;
        bool operator==(const Node&) const = default;
    };

    /// Throws NameTemplateException on a syntax error; the parse stops at the first one.
    static NameTemplate Parse(std::string_view text);

    /// True with the template, or false with the error; never throws for a syntax error. No text at
    /// all is the error "Keine Vorlage angegeben." at position 0.
    static bool TryParse(std::optional<std::string_view> text, std::optional<NameTemplate>& result,
                         std::optional<NameTemplateError>& error);

    /// The template filled with the names, in display form; the empty text where no placeholder
    /// produced a value, whatever literal text the template holds.
    std::string Render(const INameValues& names, const NameRenderContext& context) const;

    const std::string& Source() const { return source_; }
    const std::string& ToString() const { return source_; }
    const std::vector<Node>& Nodes() const { return nodes_; }
    /// Every key occurrence in source order.
    const std::vector<KeyOccurrence>& Occurrences() const { return occurrences_; }
    /// The `Key` texts of the occurrences in the same order.
    const std::vector<std::string>& Keys() const { return keys_; }

    bool operator==(const NameTemplate&) const = default;

private:
    class Parser;

    NameTemplate(std::string source, std::vector<Node> nodes, std::vector<KeyOccurrence> occurrences);

    std::string source_;
    std::vector<Node> nodes_;
    std::vector<KeyOccurrence> occurrences_;
    std::vector<std::string> keys_;
};

inline bool NameTemplate::OptionalNode::operator==(const OptionalNode& other) const {
    return HasSlots == other.HasSlots && Alternatives == other.Alternatives;
}

} // namespace KAVIRON::Wiki::Contracts::Names

template <>
struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Names::NameTemplate::KeyOccurrence> {
    using K = KAVIRON::Wiki::Contracts::Names::NameTemplate::KeyOccurrence;
    static constexpr std::string_view Name = "KeyOccurrence";
    static constexpr auto Members =
        std::tuple{Member("Key", &K::Key), Member("System", &K::System), Member("Language", &K::Language),
                   Member("Position", &K::Position)};
};
