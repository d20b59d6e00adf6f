#pragma once

#include "ExpressionValue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// What one evaluation reads: its own parameter table and the shared, frozen function table. The
/// parameter values are not copied: the dictionary they came from must outlive the evaluation.
struct EvalContext {
    std::unordered_map<std::string, const ExpressionValue*> Parameters;
    std::shared_ptr<const FunctionTable> Functions;
};

/// Evaluates a parsed tree in the context; errors raise an ExpressionException.
ExpressionValue EvaluateNode(const ExpressionNode& node, const EvalContext& context);

} // namespace Velmora::Scripting
