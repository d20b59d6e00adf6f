/*
 * Fills the node tree of a parsed template with names by a recursive walk. Top handles the
 * outermost sequence, while Group and Alternative call each other for nested optional parts.
 * Placeholders get their text through SlotValue and Lookup, where an empty string means that no
 * name was found. Beside the text, `produced` flags travel upwards, so that Top can tell a real
 * name from mere literal text.
 */
#include "NameTemplate.h"

#include "NameText.h"

#include <algorithm>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

// One rendering: the names, the context and nothing else, so that renderings never share state.
class Rendering {
public:
    // Keeps references only, so names and context must outlive the object; Render uses it within a
    // single expression.
    Rendering(const INameValues& names, const NameRenderContext& context)
        : names_(names), context_(context) {}

    // An empty placeholder at this level is skipped and the rest still shows, unlike in
    // Alternative. "{lat}[ ({pinyin})]" with lat "Ginseng" and no pinyin gives "Ginseng".
    std::string Top(const std::vector<NameTemplate::Node>& nodes) const {
        std::string built;
        bool produced = false;
        for (const auto& node : nodes) {
            if (const auto* text = std::get_if<NameTemplate::TextNode>(&node.Value)) {
                built += text->Text;
            } else if (const auto* slot = std::get_if<NameTemplate::SlotNode>(&node.Value)) {
                const std::string value = SlotValue(*slot);
                if (!value.empty()) {
                    built += value;
                    produced = true;
                }
            } else {
                bool groupProduced = false;
                // A group of plain text succeeds but leaves groupProduced false, so it adds its
                // text without counting as a name.
                if (Group(std::get<NameTemplate::OptionalNode>(node.Value), built, groupProduced))
                    produced = produced || groupProduced;
            }
        }
        // Literal text alone never makes a name; around missing parts the display form closes the gaps.
        return produced ? NameText::Display(built) : std::string();
    }

private:
    // Compares the system, not the whole key, so suppressing "name" drops "name:de" and "name:*"
    // alike.
    bool IsSuppressed(std::string_view system) const {
        const auto& suppressed = context_.SuppressedSystems;
        return suppressed && std::find(suppressed->begin(), suppressed->end(), system) != suppressed->end();
    }

    std::string NameUnder(const std::string& key) const {
        const auto name = names_.Get(key);
        return name ? NameText::Display(*name) : std::string();
    }

    // With language "de" and fallback "en", "name:*" tries "name:de" and then "name:en". A key
    // without a colon has no Language, which also differs from "*", and is looked up as written.
    std::string Lookup(const NameTemplate::KeyOccurrence& key) const {
        if (key.Language != "*")
            return NameUnder(key.Key);
        const auto inLanguage = [&](const std::string& language) {
            // An empty language is skipped, as it would otherwise ask for the key "name:".
            return language.empty() ? std::string() : NameUnder(key.System + ":" + language);
        };
        if (std::string name = inLanguage(context_.Language); !name.empty())
            return name;
        for (const auto& language : context_.LanguageFallback)
            if (std::string name = inLanguage(language); !name.empty())
                return name;
        return {};
    }

    std::string SlotValue(const NameTemplate::SlotNode& slot) const {
        for (const auto& alternative : slot.Alternatives) {
            if (IsSuppressed(alternative.System))
                continue;
            std::string name = Lookup(alternative);
            if (name.empty())
                continue;
            // The transform runs after the choice is made: if it returns an empty text, the slot
            // counts as empty and later alternatives are not tried.
            return context_.ValueTransform ? context_.ValueTransform(alternative.System, name) : name;
        }
        return {};
    }

    // The first alternative that succeeds appends its text; false where none does.
    bool Group(const NameTemplate::OptionalNode& group, std::string& out, bool& produced) const {
        for (const auto& alternative : group.Alternatives) {
            // Each alternative builds into its own string, so the partial text of a failed one is
            // dropped. For "[{a}, {b}|{a}]" with only a = "x", the first fails after "x, " and the
            // second gives "x".
            std::string text;
            bool alternativeProduced = false;
            if (Alternative(alternative, text, alternativeProduced)) {
                out += text;
                produced = alternativeProduced;
                return true;
            }
        }
        return false;
    }

    // Fails at a placeholder without value, and where the alternative has no placeholder of its own
    // and every nested group that could give a name gave none.
    bool Alternative(const std::vector<NameTemplate::Node>& nodes, std::string& out, bool& produced) const {
        bool hasSlot = false;
        int groupsWithSlots = 0;
        int failedGroupsWithSlots = 0;
        for (const auto& node : nodes) {
            if (const auto* text = std::get_if<NameTemplate::TextNode>(&node.Value)) {
                out += text->Text;
            } else if (const auto* slot = std::get_if<NameTemplate::SlotNode>(&node.Value)) {
                hasSlot = true;
                const std::string value = SlotValue(*slot);
                if (value.empty())
                    return false;
                out += value;
                produced = true;
            } else {
                const auto& group = std::get<NameTemplate::OptionalNode>(node.Value);
                bool groupProduced = false;
                // Passing `out` directly is fine because Group appends only on success.
                const bool succeeded = Group(group, out, groupProduced);
                produced = produced || (succeeded && groupProduced);
                if (group.HasSlots) {
                    ++groupsWithSlots;
                    failedGroupsWithSlots += succeeded ? 0 : 1;
                }
            }
        }
        // For "[see [{a}][{b}]]" one name is enough (1 failed < 2), while with neither the literal
        // "see " is dropped too (2 < 2 is false). An alternative of literal text alone succeeds.
        return hasSlot || groupsWithSlots == 0 || failedGroupsWithSlots < groupsWithSlots;
    }

    const INameValues& names_;
    const NameRenderContext& context_;
};

} // namespace

std::string NameTemplate::Render(const INameValues& names, const NameRenderContext& context) const {
    return Rendering(names, context).Top(nodes_);
}

} // namespace KAVIRON::Wiki::Contracts::Names
