#pragma once

#include "ExpressionValue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Scripting {

struct ExpressionNode;
struct EvalContext;

/// The arguments of a custom function call, evaluated only when the function reads them.
class FunctionArguments {
public:
    FunctionArguments(const std::vector<std::unique_ptr<ExpressionNode>>& nodes, const EvalContext& context)
        : nodes_(nodes), context_(context) {}

    std::size_t Count() const { return nodes_.size(); }
    /// Evaluates argument `index` (from 0); each call evaluates it anew.
    ExpressionValue Evaluate(std::size_t index) const;

private:
    const std::vector<std::unique_ptr<ExpressionNode>>& nodes_;
    const EvalContext& context_;
};

using ExpressionFunction = std::function<ExpressionValue(const FunctionArguments&)>;

/// Custom functions under their exact names, in the order they were registered.
using FunctionTable = std::vector<std::pair<std::string, ExpressionFunction>>;

class Parameters;

/// One dictionary entered into an evaluation: its leaves are the parameters prefix + dotted path.
struct ParameterRegistration {
    std::string Prefix;
    const Parameters* Dictionary = nullptr;
};

/// What one evaluation reads: its own parameter table and the shared, frozen function table. The
/// table refers to the dictionaries instead of copying every value (a page evaluates many texts
/// against the same 49 print variables), so they must outlive the evaluation.
struct EvalContext {
    std::vector<ParameterRegistration> Parameters;
    std::shared_ptr<const FunctionTable> Functions;

    /// The value of the parameter of exactly this name, the one entered last when several match;
    /// nothing when there is none.
    const ExpressionValue* Find(std::string_view name) const;
};

/// Evaluates a parsed tree in the context; errors raise an ExpressionException.
ExpressionValue EvaluateNode(const ExpressionNode& node, const EvalContext& context);

} // namespace Velmora::Scripting
