/*
 * Computes the value of a parsed expression by walking its tree. `EvaluateNode` is the entry for
 * every node: it dispatches by kind, recurses into the children and turns decimal and UTF-8 errors
 * into an ExpressionException. For calculation, values become a `Number` of one of three ranks,
 * integer, decimal or double, and two operands meet in the higher rank. Function arguments are
 * evaluated only when a function asks for them, so branches not taken cause no errors. Nothing is
 * stored between evaluations; the context is only read.
 */
#include "BuiltinFunctions.h"
#include "EvalContext.h"
#include "ExpressionException.h"
#include "ExpressionTree.h"

#include <Velmora.Core/Text.h>
#include <cmath>
#include <limits>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Scripting {
namespace {

using Core::Dezimal;
using Number = std::variant<std::int64_t, Dezimal, double>;

// Declared as not returning, so callers need no value after it.
[[noreturn]] void Overflow() {
    throw ExpressionException("Überlauf: Das Ergebnis liegt außerhalb des Wertebereichs.");
}

// Stops infinity and NaN where they arise, for instance the square root of -1 or the logarithm of
// 0, before they spread into further results.
double Finite(double value) {
    if (!std::isfinite(value))
        throw ExpressionException("Das Ergebnis ist keine endliche Zahl.");
    return value;
}

// The lenient conversion used for arithmetic: an empty value and an empty text count as 0, true as
// 1, and other text must read as a German number. Dates and bytes are refused. Comparisons are
// stricter and use `NumberForComparison`.
Number ToNumber(const ExpressionValue& value) {
    struct Visitor {
        Number operator()(std::monostate) const { return std::int64_t{0}; }
        Number operator()(bool b) const { return std::int64_t{b ? 1 : 0}; }
        Number operator()(std::int64_t i) const { return i; }
        Number operator()(const Dezimal& d) const { return d; }
        Number operator()(double d) const { return d; }
        Number operator()(const std::string& s) const {
            if (s.empty())
                return std::int64_t{0};
            if (auto number = ReadGermanNumber(s))
                return *number;
            throw ExpressionException("„" + s + "“ ist keine Zahl.");
        }
        Number operator()(DateTime) const {
            throw ExpressionException("Mit einem Datum lässt sich nicht rechnen.");
        }
        Number operator()(const Bytes&) const {
            throw ExpressionException("Mit einem Bytewert lässt sich nicht rechnen.");
        }
    };
    return std::visit(Visitor{}, value);
}

// Not for a double: `std::get` would throw. Callers check first that the higher rank of both
// operands is below 2.
Dezimal AsDezimal(const Number& n) {
    if (const auto* i = std::get_if<std::int64_t>(&n))
        return Dezimal(*i);
    return std::get<Dezimal>(n);
}

// Accepts every rank; integers beyond 2^53 may lose their last digits.
double AsDouble(const Number& n) {
    if (const auto* i = std::get_if<std::int64_t>(&n))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<Dezimal>(&n))
        return d->ToDouble();
    return std::get<double>(n);
}

ExpressionValue FromNumber(const Number& n) {
    return std::visit([](const auto& v) { return ExpressionValue(v); }, n);
}

// Does not handle `Add`, which `Binary` treats as joining texts; in each switch the default is
// therefore the modulo.
ExpressionValue Arithmetic(BinaryOperator op, const Number& a, const Number& b) {
    // The variant index serves as the rank: 0 integer, 1 decimal, 2 double. An integer with a
    // double is thus calculated as double.
    const auto rank = std::max(a.index(), b.index());
    if (rank == 2) {
        const double x = AsDouble(a);
        const double y = AsDouble(b);
        switch (op) {
        case BinaryOperator::Subtract:
            return Finite(x - y);
        case BinaryOperator::Multiply:
            return Finite(x * y);
        case BinaryOperator::Divide:
            if (y == 0)
                throw ExpressionException("Division durch null.");
            return Finite(x / y);
        default:
            if (y == 0)
                throw ExpressionException("Division durch null.");
            // The result takes the sign of the dividend: -7.5 modulo 2 is -1.5.
            return Finite(std::fmod(x, y));
        }
    }
    // Integers stay integers except in a division, which goes on to the decimal part below.
    if (rank == 0 && op != BinaryOperator::Divide) {
        const auto x = std::get<std::int64_t>(a);
        const auto y = std::get<std::int64_t>(b);
        std::int64_t r = 0;
        switch (op) {
        case BinaryOperator::Subtract:
            // The builtin reports a result that does not fit, where a plain signed subtraction
            // would be undefined behaviour.
            if (__builtin_sub_overflow(x, y, &r))
                Overflow();
            return r;
        case BinaryOperator::Multiply:
            if (__builtin_mul_overflow(x, y, &r))
                Overflow();
            return r;
        default:
            if (y == 0)
                throw ExpressionException("Division durch null.");
            // The remainder by -1 is 0 for every integer, and calculating it for the smallest one
            // would overflow.
            return y == -1 ? std::int64_t{0} : x % y;
        }
    }
    // Integers divide exactly as decimals: 7 / 2 is 3.5.
    const Dezimal x = AsDezimal(a);
    const Dezimal y = AsDezimal(b);
    // Tested here so that a zero divisor gives the same message in every rank.
    if ((op == BinaryOperator::Divide || op == BinaryOperator::Modulo) && y.IsZero())
        throw ExpressionException("Division durch null.");
    switch (op) {
    case BinaryOperator::Subtract:
        return x - y;
    case BinaryOperator::Multiply:
        return x * y;
    case BinaryOperator::Divide:
        return x / y;
    default:
        return x % y;
    }
}

// Texts compare by character code after the simple upper-case mapping of each character.
int CompareIgnoreCase(std::string_view a, std::string_view b) {
    // The indices are 32-bit because `U8_NEXT` advances them itself, past one whole character at a
    // time.
    std::int32_t i = 0;
    std::int32_t j = 0;
    const auto na = static_cast<std::int32_t>(a.size());
    const auto nb = static_cast<std::int32_t>(b.size());
    while (i < na && j < nb) {
        UChar32 x;
        UChar32 y;
        U8_NEXT(a.data(), i, na, x);
        U8_NEXT(b.data(), j, nb, y);
        // Only differing characters are mapped. The mapping is one to one, so "ß" never equals
        // "SS": it stays "ß" and sorts after "S".
        if (x != y) {
            x = u_toupper(x);
            y = u_toupper(y);
            if (x != y)
                return x < y ? -1 : 1;
        }
    }
    // Up to here the texts were equal, so the longer one is greater: "ab" comes before "abc".
    if (i < na)
        return 1;
    return j < nb ? -1 : 0;
}

bool IsNumeric(const ExpressionValue& v) {
    return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<Dezimal>(v) ||
           std::holds_alternative<double>(v);
}

// A truth value or a date gives nothing here, so true does not equal 1, although arithmetic counts
// it as 1.
std::optional<Number> NumberForComparison(const ExpressionValue& v) {
    if (IsNumeric(v))
        return ToNumber(v);
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            if (auto d = ReadGermanNumber(*s))
                return *d;
        } catch (const Core::DezimalFehler&) {
            // A text that is no German number compares as text.
        }
    }
    return std::nullopt;
}

// Needs only `<` of the type and gives -1, 0 or 1.
template <typename T> int Order(const T& x, const T& y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Nothing when the two values cannot be compared; equality then is false.
std::optional<int> Compare(const ExpressionValue& a, const ExpressionValue& b) {
    // Two absent values are equal; an absent and a present one cannot be compared, not even with 0
    // or an empty text.
    if (IsAbsent(a) || IsAbsent(b))
        return IsAbsent(a) && IsAbsent(b) ? std::optional<int>(0) : std::nullopt;
    // Two texts compare as texts even if both look like numbers, so "10" comes before "9".
    if (a.index() == b.index() && !IsNumeric(a)) {
        if (const auto* s = std::get_if<std::string>(&a))
            return CompareIgnoreCase(*s, std::get<std::string>(b));
        if (const auto* x = std::get_if<bool>(&a))
            return Order(*x, std::get<bool>(b));
        if (const auto* t = std::get_if<DateTime>(&a))
            return Order(*t, std::get<DateTime>(b));
        return Order(std::get<Bytes>(a), std::get<Bytes>(b));
    }
    // From here at least one side must be a number; a date against a text, for example, has no
    // order.
    if (!IsNumeric(a) && !IsNumeric(b))
        return std::nullopt;
    // A text beside a number is read as a German number, and one that is none makes the pair
    // incomparable.
    const auto x = NumberForComparison(a);
    const auto y = NumberForComparison(b);
    if (!x || !y)
        return std::nullopt;
    const auto rank = std::max(x->index(), y->index());
    if (rank == 2)
        return Order(AsDouble(*x), AsDouble(*y));
    if (rank == 0)
        return Order(std::get<std::int64_t>(*x), std::get<std::int64_t>(*y));
    const auto c = AsDezimal(*x) <=> AsDezimal(*y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Equal(const ExpressionValue& a, const ExpressionValue& b) {
    const auto c = Compare(a, b);
    return c && *c == 0;
}

// Strict on purpose of type: numbers and texts are not conditions, so 1 raises an error, while an
// absent value counts as false.
bool Truth(const ExpressionValue& v) {
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    if (IsAbsent(v))
        return false;
    throw ExpressionException("Ein Wahrheitswert wird erwartet.");
}

// `direction` is 1 for up, -1 for down and 0 for towards zero. The value is the mantissa divided
// by ten to the power of the scale, so the division below separates whole part and remainder.
Dezimal Integral(const Dezimal& d, int direction) {
    if (d.Scale() == 0)
        return d;
    Core::UInt128 p = 1;
    for (int i = 0; i < d.Scale(); ++i)
        p *= 10;
    Core::UInt128 q = d.Mantissa() / p;
    // The quotient is already cut towards zero, so it grows only when the direction leads away
    // from zero. For 2.5 it is 25 / 10 = 2 with remainder 5: up gives 3, down keeps 2. For -2.5,
    // up gives -2 and down -3.
    if (d.Mantissa() % p != 0 && ((direction > 0 && !d.IsNegative()) || (direction < 0 && d.IsNegative())))
        ++q;
    return Dezimal::FromParts(d.IsNegative(), q, 0);
}

// Keeps the kind of its input; an integer needs no rounding and comes back unchanged.
ExpressionValue Rounded(const Number& n, int direction) {
    if (const auto* d = std::get_if<Dezimal>(&n))
        return Integral(*d, direction);
    if (const auto* f = std::get_if<double>(&n))
        return direction > 0 ? std::ceil(*f) : direction < 0 ? std::floor(*f) : std::trunc(*f);
    return std::get<std::int64_t>(n);
}

// One call of a built-in function. `Arg` evaluates its argument anew each time, so a value needed
// twice is kept in a local variable.
class Call {
public:
    Call(const ExpressionNode& node, const EvalContext& context) : node_(node), context_(context) {}

    ExpressionValue Builtin() const {
        // Inside this class the method hides the enum of the same name, hence the `Scripting::` in
        // the cast. In the case labels the name stands before `::`, where functions are ignored.
        switch (static_cast<Scripting::Builtin>(node_.builtin)) {
        case Builtin::Abs: {
            Count(1);
            const auto n = Num(0);
            if (const auto* i = std::get_if<std::int64_t>(&n)) {
                // The smallest integer has no positive counterpart in 64 bits.
                if (*i == std::numeric_limits<std::int64_t>::min())
                    Overflow();
                return *i < 0 ? -*i : *i;
            }
            if (const auto* d = std::get_if<Dezimal>(&n))
                return d->IsNegative() ? -*d : *d;
            return std::fabs(std::get<double>(n));
        }
        case Builtin::Acos:
            // The cast selects the double version among the overloads of the function; the other
            // functions passed on this way need it too.
            return Math1(static_cast<double (*)(double)>(std::acos));
        case Builtin::Asin:
            return Math1(static_cast<double (*)(double)>(std::asin));
        case Builtin::Atan:
            return Math1(static_cast<double (*)(double)>(std::atan));
        case Builtin::Atan2:
            return Math2(static_cast<double (*)(double, double)>(std::atan2));
        case Builtin::Ceiling:
            Count(1);
            return Rounded(Num(0), 1);
        case Builtin::Cos:
            return Math1(static_cast<double (*)(double)>(std::cos));
        case Builtin::Exp:
            return Math1(static_cast<double (*)(double)>(std::exp));
        case Builtin::Floor:
            Count(1);
            return Rounded(Num(0), -1);
        case Builtin::IEEERemainder:
            // Rounds the quotient to the nearest integer instead of cutting it: for 7 and 4 it
            // takes 2 and gives -1, where the modulo operator gives 3.
            return Math2(static_cast<double (*)(double, double)>(std::remainder));
        case Builtin::Ln:
            return Math1(static_cast<double (*)(double)>(std::log));
        case Builtin::Log:
            // Takes the number first and the base second. Base 1 divides by zero, and `Finite`
            // then raises the error.
            return Math2([](double x, double base) { return std::log(x) / std::log(base); });
        case Builtin::Log10:
            return Math1(static_cast<double (*)(double)>(std::log10));
        case Builtin::Pow:
            return Math2(static_cast<double (*)(double, double)>(std::pow));
        case Builtin::Round:
            return Round();
        case Builtin::Sign: {
            Count(1);
            const auto n = Num(0);
            if (const auto* i = std::get_if<std::int64_t>(&n))
                return std::int64_t{*i > 0 ? 1 : (*i < 0 ? -1 : 0)};
            if (const auto* d = std::get_if<Dezimal>(&n))
                return std::int64_t{d->IsZero() ? 0 : (d->IsNegative() ? -1 : 1)};
            const double f = std::get<double>(n);
            return std::int64_t{f > 0 ? 1 : (f < 0 ? -1 : 0)};
        }
        case Builtin::Sin:
            return Math1(static_cast<double (*)(double)>(std::sin));
        case Builtin::Sqrt:
            return Math1(static_cast<double (*)(double)>(std::sqrt));
        case Builtin::Tan:
            return Math1(static_cast<double (*)(double)>(std::tan));
        case Builtin::Truncate:
            Count(1);
            return Rounded(Num(0), 0);
        case Builtin::Max:
        case Builtin::Min:
            return Extreme(static_cast<Scripting::Builtin>(node_.builtin) == Builtin::Max);
        case Builtin::If:
            Count(3);
            // Only the chosen branch is evaluated, so a condition can guard a division by zero in
            // the other one.
            return Arg(Truth(Arg(0)) ? 1 : 2);
        case Builtin::In: {
            if (Args() < 2)
                throw ExpressionException(node_.name + "() erwartet mindestens 2 Argumente.");
            const auto needle = Arg(0);
            // Ends at the first match without evaluating the rest; a value that cannot be compared
            // is simply no match.
            for (std::size_t i = 1; i < Args(); ++i) {
                if (Equal(needle, Arg(i)))
                    return true;
            }
            return false;
        }
        case Builtin::Ifs: {
            // The count is odd because pairs of condition and value are followed by one default.
            // With five arguments the conditions are 0 and 2, their values 1 and 3, and the
            // default is 4.
            if (Args() < 3 || Args() % 2 == 0)
                throw ExpressionException(node_.name +
                                          "() erwartet eine ungerade Zahl von mindestens 3 Argumenten.");
            for (std::size_t i = 0; i + 1 < Args(); i += 2) {
                if (Truth(Arg(i)))
                    return Arg(i + 1);
            }
            return Arg(Args() - 1);
        }
        case Builtin::IsNull:
            Count(1);
            // Tests the value of a known parameter; a name the context does not find raises an
            // error while the argument is evaluated.
            return IsAbsent(Arg(0));
        case Builtin::IsNullOrEmpty: {
            Count(1);
            const auto v = Arg(0);
            const auto* s = std::get_if<std::string>(&v);
            return IsAbsent(v) || (s && s->empty());
        }
        }
        // Reached only if the number matches none of the cases above.
        throw ExpressionException("Die Funktion „" + node_.name + "“ ist nicht definiert.");
    }

private:
    std::size_t Args() const { return node_.children.size(); }
    ExpressionValue Arg(std::size_t i) const { return EvaluateNode(*node_.children[i], context_); }
    Number Num(std::size_t i) const { return ToNumber(Arg(i)); }

    void Count(std::size_t expected) const {
        if (Args() != expected)
            throw ExpressionException(node_.name + "() erwartet genau " + std::to_string(expected) +
                                      (expected == 1 ? " Argument." : " Argumente."));
    }

    template <typename F> ExpressionValue Math1(F f) const {
        Count(1);
        // The result is a double whatever the argument's rank, so the square root of the integer 4
        // is the double 2.
        return Finite(f(AsDouble(Num(0))));
    }

    template <typename F> ExpressionValue Math2(F f) const {
        Count(2);
        return Finite(f(AsDouble(Num(0)), AsDouble(Num(1))));
    }

    // Halves go away from zero for decimals and doubles alike: 2.5 becomes 3 and -2.5 becomes -3.
    ExpressionValue Round() const {
        if (Args() != 1 && Args() != 2)
            throw ExpressionException(node_.name + "() erwartet 1 oder 2 Argumente.");
        const auto n = Num(0);
        std::int64_t digits = 0;
        if (Args() == 2) {
            const auto d = Num(1);
            const auto* i = std::get_if<std::int64_t>(&d);
            // The number of digits must have integer rank; even a decimal with a whole value is
            // refused.
            if (!i || *i < 0 || *i > Dezimal::MaxScale)
                throw ExpressionException(node_.name +
                                          "(): Die Stellenzahl muss eine ganze Zahl von 0 bis 28 sein.");
            digits = *i;
        }
        if (const auto* d = std::get_if<Dezimal>(&n))
            return d->RoundAwayFromZero(static_cast<int>(digits));
        if (const auto* f = std::get_if<double>(&n)) {
            // Shifts the wanted digits before the comma and back: 1.25 with one digit becomes
            // 12.5, then 13, then 1.3. `Finite` catches a value that grows too large on the way.
            const double scale = std::pow(10.0, static_cast<double>(digits));
            return Finite(std::round(*f * scale) / scale);
        }
        // An integer has no decimals to round, so the number of digits is only checked.
        return std::get<std::int64_t>(n);
    }

    ExpressionValue Extreme(bool max) const {
        Count(2);
        const auto a = Num(0);
        const auto b = Num(1);
        const auto rank = std::max(a.index(), b.index());
        Number x = a;
        Number y = b;
        // Both are raised to the higher rank first, so the kind of the result does not depend on
        // which one wins: the minimum of the integer 1 and the double 2.5 is the double 1.
        if (rank == 2) {
            x = AsDouble(a);
            y = AsDouble(b);
        } else if (rank == 1) {
            x = AsDezimal(a);
            y = AsDezimal(b);
        }
        // Two numbers can be compared in every case, so the result is read without a test.
        const auto c = Compare(FromNumber(x), FromNumber(y));
        const bool takeFirst = max ? *c >= 0 : *c <= 0;
        return FromNumber(takeFirst ? x : y);
    }

    // Both are references, so a `Call` must not outlive the node and the context.
    const ExpressionNode& node_;
    const EvalContext& context_;
};

ExpressionValue CallFunction(const ExpressionNode& node, const EvalContext& context) {
    if (context.Functions) {
        // Custom functions come first and match by exact spelling. One registered as "Abs"
        // therefore replaces the built-in function only where the script writes "Abs". Of several
        // with the same name, the first registered is called.
        for (const auto& [name, function] : *context.Functions) {
            if (name == node.name)
                return function(FunctionArguments(node.children, context));
        }
    }
    if (node.builtin < 0)
        throw ExpressionException("Die Funktion „" + node.name + "“ ist nicht definiert.");
    return Call(node, context).Builtin();
}

ExpressionValue Binary(const ExpressionNode& node, const EvalContext& context) {
    // Both sides are evaluated, the left one first, before the operator is looked at; And and Or
    // are separate node kinds because they may skip the right side.
    const auto a = EvaluateNode(*node.children[0], context);
    const auto b = EvaluateNode(*node.children[1], context);
    switch (node.op) {
    case BinaryOperator::Add:
        // The plus sign joins texts even between two numbers: 1 + 2 gives "12".
        return ValueText(a) + ValueText(b);
    case BinaryOperator::Equal:
        return Equal(a, b);
    case BinaryOperator::NotEqual:
        // Values that cannot be compared are unequal, so this gives true for them, while the order
        // operators below raise an error.
        return !Equal(a, b);
    case BinaryOperator::Less:
    case BinaryOperator::LessOrEqual:
    case BinaryOperator::Greater:
    case BinaryOperator::GreaterOrEqual: {
        const auto c = Compare(a, b);
        if (!c)
            throw ExpressionException("Die Werte lassen sich nicht der Größe nach vergleichen.");
        switch (node.op) {
        case BinaryOperator::Less:
            return *c < 0;
        case BinaryOperator::LessOrEqual:
            return *c <= 0;
        case BinaryOperator::Greater:
            return *c > 0;
        default:
            return *c >= 0;
        }
    }
    default:
        return Arithmetic(node.op, ToNumber(a), ToNumber(b));
    }
}

ExpressionValue Negate(const ExpressionValue& value) {
    const auto n = ToNumber(value);
    if (const auto* i = std::get_if<std::int64_t>(&n)) {
        // Negating the smallest integer would overflow.
        if (*i == std::numeric_limits<std::int64_t>::min())
            Overflow();
        return -*i;
    }
    if (const auto* d = std::get_if<Dezimal>(&n))
        return -*d;
    return -std::get<double>(n);
}

// Lets decimal and UTF-8 errors through; recursion goes by way of `EvaluateNode`, which converts
// them.
ExpressionValue EvaluateUnchecked(const ExpressionNode& node, const EvalContext& context) {
    switch (node.kind) {
    case ExpressionNode::Kind::Literal:
        return node.literal;
    case ExpressionNode::Kind::Parameter: {
        const auto* found = context.Find(node.name);
        // Null means the name is unknown. A parameter that exists but has an absent value is
        // returned like any other.
        if (!found)
            throw ExpressionException("Parameter " + node.name + " not defined.");
        return *found;
    }
    case ExpressionNode::Kind::Call:
        return CallFunction(node, context);
    case ExpressionNode::Kind::Negate:
        return Negate(EvaluateNode(*node.children[0], context));
    case ExpressionNode::Kind::Not:
        return !Truth(EvaluateNode(*node.children[0], context));
    case ExpressionNode::Kind::And:
        // The right side is evaluated only when the left one is true, so it may rely on the left
        // condition.
        return Truth(EvaluateNode(*node.children[0], context)) &&
               Truth(EvaluateNode(*node.children[1], context));
    case ExpressionNode::Kind::Or:
        return Truth(EvaluateNode(*node.children[0], context)) ||
               Truth(EvaluateNode(*node.children[1], context));
    case ExpressionNode::Kind::Binary:
        return Binary(node, context);
    }
    return {};
}

} // namespace

ExpressionValue EvaluateNode(const ExpressionNode& node, const EvalContext& context) {
    // Each level of the recursion passes through here, so such an error is converted at the node
    // where it arises. This also covers these two errors coming out of a custom function.
    try {
        return EvaluateUnchecked(node, context);
    } catch (const Core::DezimalFehler& e) {
        throw ExpressionException(std::string(e.what()) + ".");
    } catch (const Core::Text::InvalidUtf8&) {
        throw ExpressionException("Der Text ist kein gültiges UTF-8.");
    }
}

ExpressionValue FunctionArguments::Evaluate(std::size_t index) const {
    // The index counts from 0 but the message from 1: reading index 2 of two arguments reports
    // argument 3 as missing.
    if (index >= nodes_.size())
        throw ExpressionException("Argument " + std::to_string(index + 1) + " fehlt.");
    return EvaluateNode(*nodes_[index], context_);
}

} // namespace Velmora::Scripting
