/*
 * Feeds generated and damaged expression texts to the evaluator and checks that nothing but a
 * value or its own exception type comes out. The first test makes each text either by joining
 * random tokens or by editing a working seed, then hands it to Feed with one shared evaluator and
 * one shared parameter set. Results are not looked at there, only what escapes. The second test
 * uses fixed, extremely deep or long texts that must end in an exception. The generator starts
 * from a constant, so each run draws the same numbers.
 */
#include <Velmora.Scripting/ExpressionException.h>
#include <Velmora.Scripting/VelmoraExpression.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Velmora::Scripting;

namespace {

// Only a value or an ExpressionException may come back; anything else escaping (or a crash, or a
// test that never ends) is a fault.
void Feed(const VelmoraExpression& expression, const Parameters& parameters, const std::string& text) {
    // Each call has its own try, so a text refused as an expression is still tried in both
    // template forms.
    try {
        expression.Evaluate(text, parameters);
    } catch (const ExpressionException&) {
    }
    try {
        expression.EvaluateTemplate(text, parameters);
    } catch (const ExpressionException&) {
    }
    // The added braces make a text that has none of its own reach the template code as a braced
    // part too.
    try {
        expression.EvaluateTemplate("{" + text + "}", parameters);
    } catch (const ExpressionException&) {
    }
}

Parameters FuzzParameters() {
    Parameters inner;
    // N is 2^63 - 1, the largest int64, and D is 2^96 - 1, so seeds such as [A.N] * 2 and [A.D] *
    // [A.D] leave the range of their operands.
    inner.Set("B", "Text")
        .Set("N", std::int64_t{9223372036854775807})
        .Set("D", Velmora::Core::Dezimal::Parse("79228162514264337593543950335"));
    Parameters parameters;
    // The names must match the bracketed ones in the seeds and tokens; [Fehlt] is set nowhere and
    // so stands for a missing name. F squared would be 1e616, far above the double limit of about
    // 1.8e308.
    parameters.Set("A", inner)
        .Set("X", ExpressionValue{})
        .Set("T", "2,5")
        .Set("Z", ZeroDateTime)
        .Set("F", 1e308)
        .Set("Bild", Bytes{1, 2, 3});
    return parameters;
}

TEST(ExpressionFuzz, RandomAndMutatedTextsGiveAValueOrAnEvaluatorError) {
    const std::vector<std::string> seeds = {
        "[A.B] + ' ' + [X]",
        "PadLeft('7', 3, '0')",
        "FormatDate([Z])",
        "FormatCurrency(1234.5)",
        "if([A.N] > 0, [A.N] * 2, -[A.N])",
        "ifs(false, 1, true, 2, 3)",
        "in([T], 1, '2,5')",
        "Round([A.D] / 3, 2)",
        "Pow([F], 2) - Sqrt(-1)",
        "not ([X] = null) or 1 <> 2 && 3 >= 2",
        "{[A.B]}, {FormatDateTime([Z])} {Max(1, 2.5) % 0}",
        "PadRight([A.B], [A.N], '😀')",
        "Abs(-9223372036854775807 - 1)",
        "[A.D] * [A.D] + [Bild]",
        "IsNullOrWhitespace('\\t')",
    };
    // An insertion takes one byte, not one character: \xC3 and \xA4 usually arrive apart and give
    // broken UTF-8, and \xFF is never valid in it.
    const std::string alphabet = "[]{}()'\\,.+-*/%=<>!&|09 aZ_\t\n\xC3\xA4\xFF";
    // The function tokens open a parenthesis without closing it, so joined texts are often
    // unbalanced or end inside a call.
    const std::vector<std::string> tokens = {"[A.B]",
                                             "[A.N]",
                                             "[A.D]",
                                             "[X]",
                                             "[T]",
                                             "[Z]",
                                             "[F]",
                                             "[Bild]",
                                             "[Fehlt]",
                                             "'x'",
                                             "''",
                                             "0",
                                             "1",
                                             "2.5",
                                             "9223372036854775807",
                                             "79228162514264337593543950335",
                                             "null",
                                             "true",
                                             "+",
                                             "-",
                                             "*",
                                             "/",
                                             "%",
                                             "=",
                                             "!=",
                                             "<",
                                             ">=",
                                             "and",
                                             "or",
                                             "not",
                                             "(",
                                             ")",
                                             ",",
                                             "{",
                                             "}",
                                             "PadLeft(",
                                             "PadRight(",
                                             "FormatDate(",
                                             "FormatCurrency(",
                                             "IsNullOrWhitespace(",
                                             "if(",
                                             "ifs(",
                                             "in(",
                                             "isNull(",
                                             "Abs(",
                                             "Round(",
                                             "Pow(",
                                             "Max(",
                                             "Log(",
                                             "Floor(",
                                             "Sqrt("};
    std::mt19937_64 random(20261208);
    // n must not be 0, as the modulo would divide by zero. The result lies in 0 to n - 1.
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const VelmoraExpression expression;
    const auto parameters = FuzzParameters();

    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Even rounds join 1 to 12 tokens. A space follows about one token in three; without it
        // neighbours merge, so "1" and "2.5" become the number 12.5.
        if (round % 2 == 0) {
            const auto count = 1 + below(12);
            for (std::size_t i = 0; i < count; ++i)
                text += tokens[below(tokens.size())] + (below(3) == 0 ? " " : "");
        } else {
            // Odd rounds start from a seed and make 1 to 4 edits, which keeps most of the text
            // well formed and so gets further than random tokens do.
            text = seeds[below(seeds.size())];
            const auto edits = 1 + below(4);
            // Four edits erase at most 12 bytes and the shortest seed has 15, so the check for
            // empty text matters once a shorter seed is added: below(0) must not be reached.
            for (std::size_t e = 0; e < edits && !text.empty(); ++e) {
                const auto at = below(text.size());
                switch (below(3)) {
                case 0:
                    // erase stops at the end of the text, so a position on the last byte is fine.
                    // It counts bytes and can cut the emoji of the PadRight seed in two.
                    text.erase(at, 1 + below(3));
                    break;
                case 1:
                    text.insert(at, 1, alphabet[below(alphabet.size())]);
                    break;
                default:
                    text.insert(at, tokens[below(tokens.size())]);
                }
            }
        }
        SCOPED_TRACE(text);
        Feed(expression, parameters, text);
    }
}

// Recursion without a limit would exhaust the stack here, which ends the whole process instead of
// throwing something a test could catch.
TEST(ExpressionFuzz, DeepNestingAndLongChainsAreRefusedNotOverflowingTheStack) {
    const VelmoraExpression expression;
    const Parameters none;
    const std::string deep[] = {
        std::string(100000, '(') + "1" + std::string(100000, ')'),
        std::string(100000, '-') + "1",
        std::string(100000, '!') + "true",
        [] {
            // Nothing is bracketed in this text; 50,000 additions in a row must be refused for
            // their number alone.
            std::string chain = "1";
            for (int i = 0; i < 50000; ++i)
                chain += "+1";
            return chain;
        }(),
        [] {
            // The calls are closed again below, so the parentheses balance and the nesting is what
            // remains to refuse.
            std::string calls;
            for (int i = 0; i < 50000; ++i)
                calls += "Abs(";
            return calls + "1" + std::string(50000, ')');
        }(),
    };
    for (const auto& text : deep)
        EXPECT_THROW(expression.Evaluate(text, none), ExpressionException);
    // Within the limit nesting works.
    EXPECT_EQ(ValueText(expression.Evaluate(std::string(150, '(') + "1" + std::string(150, ')'), none)), "1");
}

} // namespace
