#pragma once

#include "EvalContext.h"
#include "ExpressionValue.h"
#include "Parameters.h"

#include <memory>
#include <string>
#include <string_view>

namespace Velmora::Scripting {

/// Evaluates one expression or one template ("{[Betriebstaette.Name]}, {FormatDate([Akte.Datum])}")
/// against named parameters. Cheap to create: it only refers to the process-wide parts (function
/// table, parse cache), which are built once and never changed, so evaluations may run on any number
/// of threads at once. Failures raise an ExpressionException.
class VelmoraExpression {
public:
    VelmoraExpression();

    /// The value of the expression; an empty expression gives an empty text.
    ExpressionValue Evaluate(std::string_view expression, const Parameters& parameters) const;

    /// The template with each "{…}" replaced by the text of its expression's value (absent: empty).
    /// A brace without partner and "{}" stay as they are; the first error ends the whole template.
    std::string EvaluateTemplate(std::string_view templateText, const Parameters& parameters) const;

    /// The shared custom functions, made on first use.
    static std::shared_ptr<const FunctionTable> DefaultContext();
    /// A new table of the custom functions under their exact names.
    static FunctionTable CreateDefaultContext();
    /// A fresh evaluation context sharing the default functions.
    static EvalContext CreateEvalContext();
    /// Enters the leaves of the dictionary as parameters named prefix + key, groups extending the
    /// prefix by their key and a point; a later leaf of the same full name replaces an earlier one.
    /// The context refers to the dictionary, which must outlive it.
    static void RegisterDictionaryParameters(EvalContext& context, const Parameters& parameters,
                                             const std::string& prefix = {});

private:
    std::shared_ptr<const FunctionTable> functions_;
};

} // namespace Velmora::Scripting
