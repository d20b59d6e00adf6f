// The expression language of print layouts with a small fixed set of parameters: an expression, a
// template and an expression in braces give a value or fail with ExpressionException, nothing else.
#include "FuzzCheck.h"

#include <Velmora.Scripting/ExpressionException.h>
#include <Velmora.Scripting/VelmoraExpression.h>

using namespace Velmora::Scripting;

namespace {

Parameters Werte() {
    Parameters patient;
    patient.Set("Fullname", "Erika Muster")
        .Set("N", std::int64_t{9223372036854775807})
        .Set("D", Velmora::Core::Dezimal::Parse("79228162514264337593543950335"));
    Parameters werte;
    werte.Set("Patient", patient)
        .Set("X", ExpressionValue{})
        .Set("T", "2,5")
        .Set("Z", ZeroDateTime)
        .Set("F", 1e308)
        .Set("Bild", Bytes{1, 2, 3});
    return werte;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        static const VelmoraExpression ausdruck;
        static const Parameters werte = Werte();
        const std::string text(OrdavinFuzz::Text(data, size));
        for (const auto& form : {text, "{" + text + "}"}) {
            try {
                ausdruck.EvaluateTemplate(form, werte);
            } catch (const ExpressionException&) {
            }
        }
        try {
            ausdruck.Evaluate(text, werte);
        } catch (const ExpressionException&) {
        }
    });
}
