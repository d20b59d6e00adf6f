#pragma once

#include "LayoutScriptDocument.h"

#include <Velmora.Core/Record.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Velmora::PrintDesigner::Core::Dsl {

/// Which types may stand directly under a parent; no parent means the top level of a document.
struct LayoutScriptNodeRule {
    std::optional<LayoutCommandType> ParentType;
    std::vector<LayoutCommandType> AllowedChildTypes;
    /// Descriptive only: the check does not read it.
    bool AllowsMultipleChildren = false;

    bool operator==(const LayoutScriptNodeRule&) const = default;
};

struct LayoutScriptValidationIssue {
    /// Where the issue is, such as $/Column[0]/Item[1].
    std::string Path;
    std::optional<LayoutCommandType> ParentType;
    LayoutCommandType ChildType = LayoutCommandType::Column;
    std::string Message;

    bool operator==(const LayoutScriptValidationIssue&) const = default;
};

struct LayoutScriptValidationResult {
    /// In the order found; empty for a valid document.
    std::vector<LayoutScriptValidationIssue> Issues;

    bool IsValid() const { return Issues.empty(); }
    bool operator==(const LayoutScriptValidationResult&) const = default;
};

/// Which node of a layout script may stand under which. The tables are built once and then only read,
/// so checks may run on several threads at once.
namespace LayoutScriptRules {

/// An absent document counts as empty.
LayoutScriptValidationResult Validate(const LayoutScriptDocument* document);
LayoutScriptValidationResult Validate(const LayoutScriptDocument& document);

/// The recursive step: checks one node list under its parent and adds what it finds.
void ValidateNodes(const LayoutScriptNodeList& nodes, std::optional<LayoutCommandType> parent,
                   const std::string& path, std::vector<LayoutScriptValidationIssue>& issues);

/// The top-level rule for none; a number that names no operation gets a rule that allows nothing.
LayoutScriptNodeRule GetRule(std::optional<LayoutCommandType> parent);

/// True for the top level and the four slots: the parents whose children form one container.
bool IsSlotParent(std::optional<LayoutCommandType> parent);

/// "Root" for the top level, else the type's declared name (a number for an unknown type).
std::string GetParentLabel(std::optional<LayoutCommandType> parent);

/// The rule of every defined type.
std::vector<std::pair<LayoutCommandType, LayoutScriptNodeRule>> BuildRuleMap();

/// The top-level rule followed by the rule of every type in numeric order.
std::vector<LayoutScriptNodeRule> BuildOverview();

} // namespace LayoutScriptRules

} // namespace Velmora::PrintDesigner::Core::Dsl

template <> struct Velmora::Core::RecordDescription<Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeRule> {
    using R = Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeRule;
    static constexpr std::string_view Name = "LayoutScriptNodeRule";
    static constexpr auto Members = std::tuple{
        Member("ParentType", &R::ParentType),
        Member("AllowedChildTypes", &R::AllowedChildTypes),
        Member("AllowsMultipleChildren", &R::AllowsMultipleChildren),
    };
};

template <>
struct Velmora::Core::RecordDescription<Velmora::PrintDesigner::Core::Dsl::LayoutScriptValidationIssue> {
    using R = Velmora::PrintDesigner::Core::Dsl::LayoutScriptValidationIssue;
    static constexpr std::string_view Name = "LayoutScriptValidationIssue";
    static constexpr auto Members = std::tuple{
        Member("Path", &R::Path),
        Member("ParentType", &R::ParentType),
        Member("ChildType", &R::ChildType),
        Member("Message", &R::Message),
    };
};
