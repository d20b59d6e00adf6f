/*
 * Checks the expression language mainly through a table: each row gives a text, an optional
 * parameter X and either the expected value or the expected error. The parameterized test builds
 * fresh parameters for a row, evaluates the text as a template or as a plain expression, and
 * compares kind and text of the result or the message of the exception. Two separate tests cover
 * what does not fit a row, namely how nested parameter groups become dotted names and how padding
 * widths are limited.
 */
#include "PrintVariables.h"

#include <Velmora.Scripting/ExpressionException.h>
#include <Velmora.Scripting/VelmoraExpression.h>
#include <gtest/gtest.h>
#include <optional>

using namespace Velmora::Scripting;
using Velmora::Core::Dezimal;
using Velmora::Scripting::Testing::At;
using Velmora::Scripting::Testing::PrintVariables;

namespace {

// A type of its own keeps an expected error message apart from an expected text result, as both
// are strings.
struct Fails {
    std::string message; // empty: any message
};

// Rows fill the fields by position, so a new field belongs at the end or every row has to change.
struct Case {
    std::string text;
    bool isTemplate = false;
    // Two kinds of nothing are distinct here: {} leaves X undefined, while ExpressionValue{}
    // defines X with an absent value, as in "{5 - [X]}", which then gives "5".
    std::optional<ExpressionValue> x; // the parameter X, when the case needs one
    std::variant<ExpressionValue, Fails> expected;
};

// Kind and text together, so that 3 (integer) and 3 (decimal) and "3" (text) are told apart.
std::string Describe(const ExpressionValue& value) {
    // Indexed by the position of the alternative in ExpressionValue, so the names must stay in the
    // order in which that type lists its kinds.
    static const char* const kinds[] = {"absent", "bool", "int",      "decimal",
                                        "double", "text", "datetime", "bytes"};
    return std::string(kinds[value.index()]) + " " + ValueText(value);
}

// Takes the number with a decimal point, unlike the texts inside the cases, where "1.234,5" is the
// German form of 1234.5.
ExpressionValue D(const char* text) {
    return Dezimal::Parse(text);
}
// Builds the string explicitly, because a bare character pointer can also convert to bool.
ExpressionValue T(const char* text) {
    return std::string(text);
}
// Fixes the integer kind through the parameter type, since a plain int literal could convert to
// several of the number kinds.
ExpressionValue I(std::int64_t value) {
    return value;
}

// Some rows pin down results that are easy to break. Plus joins texts even for numbers: "{1 + 2}"
// gives "12", and 0.50 + 1 gives "0,501". Halves round away from zero: 2.345 becomes 2.35 and
// -1234567.005 ends in ",01". FormatCurrency formats decimals only, so the integer 12 and the
// double from Sqrt(4) both give an empty text. In PadRight('ä', 3, '😀') a single emoji fills the
// width, so width is not a count of code points, which would take two.
const Case Cases[] = {
    // Templates
    {"{[Betriebstaette.Name]}, {FormatDate([Akte.Datum])}", true, {}, T("Praxis am Markt, 08.12.2026")},
    {"Rezept ohne Platzhalter", true, {}, T("Rezept ohne Platzhalter")},
    {"a } b { c", true, {}, T("a } b { c")},
    {"leer {} bleibt", true, {}, T("leer {} bleibt")},
    {"{ }", true, {}, T("")},
    {"{'a{b'}", true, {}, T("a{b")},
    {"{  [Patient.Nachname]\t}!", true, {}, T("Schmidt!")},
    {"{[patient.fullname]}", true, {}, Fails{"Parameter patient.fullname not defined."}},
    {"{[Rechnung.Nummer]}", true, {}, Fails{"Parameter Rechnung.Nummer not defined."}},
    {"{[Patient]}", true, {}, Fails{"Parameter Patient not defined."}},
    {"{[Patient.Nachname]} {Unbekannt()}", true, {}, Fails{"Die Funktion „Unbekannt“ ist nicht definiert."}},
    {"{1 + 2}", true, {}, T("12")},
    {"{[Patient.Vorname] + ' ' + [Patient.Nachname]}", true, {}, T(" Schmidt")},
    {"{5 - [X]}", true, ExpressionValue{}, T("5")},
    {"{5 - [X]}", true, T("2,5"), T("2,5")},
    {"{[X]}", true, ExpressionValue{}, T("")},
    {"{[Akte.Datum]}", true, {}, T("08.12.2026 09:05:00")},
    {"{FormatDateTime([Akte.Datum])}", true, {}, T("08.12.2026 09:05")},
    {"{FormatCurrency(1234.5)}", true, {}, T("1.234,50\u00A0€")},
    {"{2 * 1.25}", true, {}, T("2,50")},
    // Parameters, literals, null
    {"[Betriebstaette.Ort] = 'berlin'", false, {}, true},
    {"[Betriebstaette.Ort] != 'BERLIN'", false, {}, false},
    {"'Köln' = 'KÖLN'", false, {}, true},
    {"'a' < 'B'", false, {}, true},
    {"X", false, I(4), I(4)},
    {"6", false, {}, I(6)},
    {"12.5", false, {}, D("12.5")},
    {"9223372036854775808", false, {}, D("9223372036854775808")},
    {"[X] + 1", false, D("0.50"), T("0,501")},
    {"[X] * 2", false, T(",5"), D("1.0")},
    {"", false, {}, T("")},
    {"null", false, {}, ExpressionValue{}},
    {"NULL = Null", false, {}, true},
    {"[X] = ''", false, ExpressionValue{}, false},
    {"'it\\'s'", false, {}, T("it's")},
    {"[Patient.Geburtsdatum] < [Akte.Datum]", false, {}, true},
    // Arithmetic: absent and empty are 0, texts are German numbers, overflow is an error
    {"7 / 2", false, {}, D("3.5")},
    {"7 % 3", false, {}, I(1)},
    {"2 * 3.5", false, {}, D("7.0")},
    {"-[X] * 3", false, true, I(-3)},
    {"[X] * 3", false, T(""), I(0)},
    {"[X] * 2", false, T("1.234,5"), D("2469.0")},
    {"[X] * 3", false, T("abc"), Fails{"„abc“ ist keine Zahl."}},
    {"[X] * 3", false, T("2.5"), Fails{"„2.5“ ist keine Zahl."}},
    {"1 / 0", false, {}, Fails{"Division durch null."}},
    {"9223372036854775807 * 2",
     false,
     {},
     Fails{"Überlauf: Das Ergebnis liegt außerhalb des Wertebereichs."}},
    {"-9223372036854775807 - 2",
     false,
     {},
     Fails{"Überlauf: Das Ergebnis liegt außerhalb des Wertebereichs."}},
    {"79228162514264337593543950335 * 10", false, {}, Fails{"Dezimalzahl außerhalb des Wertebereichs."}},
    {"[X] - 1", false, At(std::chrono::year{2026} / 1 / 1),
     Fails{"Mit einem Datum lässt sich nicht rechnen."}},
    // Logic and comparison
    {"3 > 2 and not (1 = 2)", false, {}, true},
    {"3 < 2 || TRUE", false, {}, true},
    {"1 <> 1", false, {}, false},
    {"2.0 = 2", false, {}, true},
    {"'2,0' = 2", false, {}, true},
    {"'abc' < 3", false, {}, Fails{"Die Werte lassen sich nicht der Größe nach vergleichen."}},
    {"'ja' and true", false, {}, Fails{"Ein Wahrheitswert wird erwartet."}},
    // Built-in functions in any letter case
    {"ABS(-3)", false, {}, I(3)},
    {"abs(-2.50)", false, {}, D("2.50")},
    {"Max(1, 2.5)", false, {}, D("2.5")},
    {"min(2, Sqrt(1))", false, {}, 1.0},
    {"Round(2.345, 2)", false, {}, D("2.35")},
    {"Floor(-2.5)", false, {}, D("-3")},
    {"Ceiling(2.1)", false, {}, D("3")},
    {"Truncate(-2.7)", false, {}, D("-2")},
    {"Sign(-0.5)", false, {}, I(-1)},
    {"Pow(2, 10)", false, {}, 1024.0},
    {"Log(8, 2)", false, {}, 3.0},
    {"Sqrt(-1)", false, {}, Fails{"Das Ergebnis ist keine endliche Zahl."}},
    {"Abs(1, 2)", false, {}, Fails{"Abs() erwartet genau 1 Argument."}},
    {"if(true, 'ja', [Fehlt])", false, {}, T("ja")},
    {"IF(1 > 2, [Fehlt], 'nein')", false, {}, T("nein")},
    {"if([Fehlt], 1, 2)", false, {}, Fails{"Parameter Fehlt not defined."}},
    {"in('b', 'a', 'B')", false, {}, true},
    {"in(3, 1, 2)", false, {}, false},
    {"in(1, 1, [Fehlt])", false, {}, true},
    {"ifs(false, 1, [Akte.Bezeichnung] = 'chinesisches rezept', 2, 3)", false, {}, I(2)},
    {"ifs(false, 1, 3)", false, {}, I(3)},
    {"ifs(true, 1)", false, {}, Fails{"ifs() erwartet eine ungerade Zahl von mindestens 3 Argumenten."}},
    {"isNull([Patient.Vorname])", false, {}, true},
    {"isnull('')", false, {}, false},
    {"isNullOrEmpty('')", false, {}, true},
    {"isNullOrEmpty(' ')", false, {}, false},
    {"Unbekannt(1)", false, {}, Fails{"Die Funktion „Unbekannt“ ist nicht definiert."}},
    // Custom functions, matched exactly
    {"formatdate([Akte.Datum])", false, {}, Fails{"Die Funktion „formatdate“ ist nicht definiert."}},
    // Arguments are evaluated only when the function reads them: the count is checked first, and a
    // width is never read for a first value that is no text.
    {"FormatDate([Fehlt], 1)", false, {}, Fails{"FormatDate() muss genau 1 Parameter haben"}},
    {"PadLeft(7, [Fehlt], 'x')", false, {}, T("")},
    {"FormatDate([X])", false, ZeroDateTime, T("")},
    {"FormatDate([X])", false, T("08.12.2026"), T("")},
    {"FormatDate([X])", false, ExpressionValue{}, T("")},
    {"FormatDate()", false, {}, Fails{"FormatDate() muss genau 1 Parameter haben"}},
    {"FormatDate(1, 2)", false, {}, Fails{"FormatDate() muss genau 1 Parameter haben"}},
    {"FormatDateTime()", false, {}, Fails{"FormatDateTime() muss genau 1 Parameter haben"}},
    {"IsNullOrWhitespace(5)", false, {}, true},
    {"IsNullOrWhitespace(' x ')", false, {}, false},
    {"IsNullOrWhitespace(' \t')", false, {}, true},
    {"IsNullOrWhitespace([Patient.Vorname])", false, {}, true},
    {"IsNullOrWhitespace()", false, {}, Fails{"IsNullOrWhitespace() muss genau 1 Parameter haben"}},
    {"FormatCurrency(12.5)", false, {}, T("12,50\u00A0€")},
    {"FormatCurrency(-1234567.005)", false, {}, T("-1.234.567,01\u00A0€")},
    {"FormatCurrency(12)", false, {}, T("")},
    {"FormatCurrency(Sqrt(4))", false, {}, T("")},
    {"FormatCurrency(1, 2)", false, {}, Fails{"FormatCurrency() muss genau 1 Parameter haben"}},
    {"PadLeft('7', 3, '0')", false, {}, T("007")},
    {"PadLeft('7', 3, 5)", false, {}, T("  7")},
    {"PadLeft(7, 3, '0')", false, {}, T("")},
    {"PadLeft('7', 'x', '0')", false, {}, T("7")},
    {"PadLeft('1234', 3, '0')", false, {}, T("1234")},
    {"PadRight('7', 3, '0')", false, {}, T("700")},
    {"PadRight('ä', 3, '😀')", false, {}, T("ä😀")},
    {"PadLeft('7')", false, {}, Fails{"PadLeft() muss genau 3 Parameter haben"}},
    {"PadRight('7', 1, 2, 3)", false, {}, Fails{"PadRight() muss genau 3 Parameter haben"}},
    {"PadLeft('7', -1, '0')",
     false,
     {},
     Fails{"PadLeft(): Die Breite muss zwischen 0 und 10000 liegen, nicht -1."}},
    // Syntax errors carry the evaluator's own message
    {"1 +", false, {}, Fails{}},
    {"(1", false, {}, Fails{}},
    {"[offen", false, {}, Fails{}},
    {"'offen", false, {}, Fails{}},
    {"1 2", false, {}, Fails{}},
    {"12abc", false, {}, Fails{}},
};

// Holds no state; it exists so that the table can be attached to the test below.
class ExpressionLanguage : public testing::TestWithParam<Case> {};

TEST_P(ExpressionLanguage, EvaluatesAsTheLanguageDefines) {
    const auto& c = GetParam();
    // Built anew for each row, so an X set by one case cannot reach another.
    auto parameters = PrintVariables();
    if (c.x)
        parameters.Set("X", *c.x);
    const VelmoraExpression expression;
    // The return type is spelled out because the two branches return different types, and a lambda
    // cannot deduce one from both.
    const auto run = [&]() -> ExpressionValue {
        if (c.isTemplate)
            return expression.EvaluateTemplate(c.text, parameters);
        return expression.Evaluate(c.text, parameters);
    };
    // The pointer is null when the row expects a value, which leads on to the comparison at the
    // end.
    if (const auto* fails = std::get_if<Fails>(&c.expected)) {
        // Only ExpressionException counts as the expected error; an exception of another type
        // leaves the test body and is reported as a failure.
        try {
            const auto value = run();
            // Reached only when nothing was thrown. The description shows kind and value, which
            // helps to see why the text was accepted.
            ADD_FAILURE() << c.text << " gave " << Describe(value) << " instead of an error";
        } catch (const ExpressionException& e) {
            if (!fails->message.empty()) {
                // The message is a std::string, so this compares characters and not pointers.
                EXPECT_EQ(e.what(), fails->message) << c.text;
            }
        }
        // Without this return, std::get below would throw for a row that holds Fails.
        return;
    }
    // Comparing descriptions makes the kind count as well: an integer 3 does not pass for a row
    // that expects the decimal 3.
    EXPECT_EQ(Describe(run()), Describe(std::get<ExpressionValue>(c.expected))) << c.text;
}

// Each row becomes a test numbered by its position, so a row inserted in the middle shifts the
// numbers of all later ones.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionLanguage, testing::ValuesIn(Cases));

// Group names are joined with dots down to the value: C inside B inside A is read as [A.B.C].
TEST(VelmoraExpression, NestedGroupsGiveDottedParametersAndOnlyLeaves) {
    Parameters c;
    c.Set("C", "tief");
    Parameters b;
    b.Set("B", c);
    Parameters a;
    a.Set("A", b).Set("A.B.C", "flach").Set("Z", ExpressionValue{});
    const VelmoraExpression expression;
    // The later entry with the same full name replaces the earlier one.
    EXPECT_EQ(ValueText(expression.Evaluate("[A.B.C]", a)), "flach");
    // A group is no value itself, so its own name counts as undefined even though [A.B.C]
    // resolves.
    EXPECT_THROW(expression.Evaluate("[A.B]", a), ExpressionException);

    // The same groups without the flat entry give "tief", which proves that "flach" above replaced
    // a nested value that was really there.
    Parameters only;
    only.Set("A", b);
    EXPECT_EQ(ValueText(expression.Evaluate("[A.B.C]", only)), "tief");
}

// The limit of 10000 is inclusive. In the last check the expected literal is split before the 7,
// because "\07" would be read as one octal escape, and its length 3 is passed because a C string
// would end at the first zero character.
TEST(VelmoraExpression, PadWidthIsCappedInsteadOfExhaustingMemory) {
    const VelmoraExpression expression;
    const Parameters none;
    // The largest accepted width: 9999 zeros and the 7.
    EXPECT_EQ(ValueText(expression.Evaluate("PadLeft('7', 10000, '0')", none)).size(), 10000u);
    // 4294967299 has 3 in its lower 32 bits: the width must not wrap around to a small one either.
    for (const char* text : {"PadLeft('7', 10001, '0')", "PadRight('7', 4294967299, '0')",
                             "PadLeft('7', 9223372036854775807, ' ')", "PadRight('', 2147483647, 'x')"}) {
        // The widths tried are one above the limit, one beyond 32 bits, the largest 64-bit integer
        // and the largest signed 32-bit one; the last also shows that an empty first text gets no
        // exception from the limit.
        EXPECT_THROW(expression.Evaluate(text, none), ExpressionException) << text;
    }
    // An empty padding text pads with the character of code 0.
    EXPECT_EQ(ValueText(expression.Evaluate("PadLeft('7', 3, '')", none)), std::string("\0\0"
                                                                                       "7",
                                                                                       3));
}

} // namespace
