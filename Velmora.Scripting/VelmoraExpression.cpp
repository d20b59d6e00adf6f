/*
 * Turns expressions and brace templates into values by fetching the parsed tree from a shared
 * cache and evaluating it against a context of parameters and functions. Evaluate and
 * EvaluateTemplate each make a short-lived context from functions_ and register the caller's
 * dictionary in it before evaluating. Neither changes the object.
 */
#include "VelmoraExpression.h"

#include "ExpressionCache.h"
#include "VelmoraExpressionFunctions.h"

#include <Velmora.Core/Text.h>

namespace Velmora::Scripting {
namespace {

ExpressionValue EvaluateIn(const EvalContext& context, std::string_view expression) {
    const auto parsed = ExpressionCache::Shared().Get(expression);
    return EvaluateNode(*parsed->root, context);
}

} // namespace

VelmoraExpression::VelmoraExpression() : functions_(DefaultContext()) {}

std::shared_ptr<const FunctionTable> VelmoraExpression::DefaultContext() {
    // A local static is initialised under the language's own lock, so concurrent first calls still
    // build one table.
    static const std::shared_ptr<const FunctionTable> shared =
        std::make_shared<const FunctionTable>(CreateDefaultContext());
    return shared;
}

FunctionTable VelmoraExpression::CreateDefaultContext() {
    using F = VelmoraExpressionFunctions;
    return {
        {"IsNullOrWhitespace", &F::IsNullOrWhitespace},
        {"PadLeft", &F::PadLeft},
        {"PadRight", &F::PadRight},
        {"FormatDate", &F::FormatDate},
        {"FormatDateTime", &F::FormatDateTime},
        {"FormatCurrency", &F::FormatCurrency},
    };
}

EvalContext VelmoraExpression::CreateEvalContext() {
    return EvalContext{{}, DefaultContext()};
}

// Nothing is flattened here: only the dictionary's address is kept and EvalContext::Find walks it
// at each lookup. Entries set after registration are therefore seen, and of two registrations that
// know a name the later one wins.
void VelmoraExpression::RegisterDictionaryParameters(EvalContext& context, const Parameters& parameters,
                                                     const std::string& prefix) {
    context.Parameters.push_back(ParameterRegistration{prefix, &parameters});
}

ExpressionValue VelmoraExpression::Evaluate(std::string_view expression, const Parameters& parameters) const {
    EvalContext context{{}, functions_};
    RegisterDictionaryParameters(context, parameters);
    return EvaluateIn(context, expression);
}

std::string VelmoraExpression::EvaluateTemplate(std::string_view templateText,
                                                const Parameters& parameters) const {
    std::string result;
    std::optional<EvalContext> context; // made at the first expression: a plain text needs none
    // Text before copied is already in result, while pos is where the search for a brace resumes.
    // They part only at "{}": in "a{}b{[X]}" pos moves to 2 but copied stays 0, so the next append
    // takes "a{}b" whole.
    std::size_t copied = 0;
    std::size_t pos = 0;
    for (;;) {
        const auto open = templateText.find('{', pos);
        if (open == std::string_view::npos)
            break;
        const auto close = templateText.find('}', open + 1);
        if (close == std::string_view::npos)
            break;
        if (close == open + 1) {
            pos = open + 1; // "{}" holds no expression and stays
            continue;
        }
        if (!context) {
            context.emplace(EvalContext{{}, functions_});
            RegisterDictionaryParameters(*context, parameters);
        }
        result.append(templateText.substr(copied, open - copied));
        const auto expression = Core::Text::TrimBytes(templateText.substr(open + 1, close - open - 1));
        result += ValueText(EvaluateIn(*context, expression));
        copied = pos = close + 1;
    }
    // A replaced expression leaves copied at 3 or more, so 0 means that nothing was replaced.
    if (copied == 0)
        return std::string(templateText);
    result.append(templateText.substr(copied));
    return result;
}

} // namespace Velmora::Scripting
