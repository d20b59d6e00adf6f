/*
 * Implements the functions callable from expressions: a blank test, date and currency formatting,
 * and padding. Each one checks its argument count before it evaluates an argument, then looks at
 * the type the value really has. A value of an unsuitable type is no error but gives a neutral
 * result, mostly an empty text; exceptions raised here are kept for wrong counts and pad widths
 * out of range. The functions hold no state.
 */
#include "VelmoraExpressionFunctions.h"

#include "ExpressionException.h"

#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <string_view>

namespace Velmora::Scripting {
namespace {

void RequireCount(const FunctionArguments& args, std::size_t count, std::string_view message) {
    if (args.Count() != count)
        throw ExpressionException(std::string(message));
}

// The Eingetragen test must come first: it proves that the value holds a DateTime, without which
// std::get would throw, and it turns the zero date-time into an empty text.
std::string DateText(const ExpressionValue& value, bool withTime) {
    if (!VelmoraExpressionFunctions::Eingetragen(value))
        return {};
    const auto t = std::get<DateTime>(value);
    std::string text = Core::GermanFormat::Date(DatePart(t));
    if (withTime) {
        text += ' ';
        text += Core::GermanFormat::ShortTime(TimePart(t));
    }
    return text;
}

// The German currency form: grouped thousands, two decimals, a no-break space and the euro sign.
std::string Currency(const Core::Dezimal& value) {
    // Rounding comes before the split so that a carry reaches the whole part: 0.995 becomes 1,00.
    const std::string plain = value.RoundAwayFromZero(2).ToString();
    const bool negative = !plain.empty() && plain[0] == '-';
    std::string digits = plain.substr(negative ? 1 : 0);
    std::string fraction;
    if (const auto point = digits.find('.'); point != std::string::npos) {
        fraction = digits.substr(point + 1);
        digits.resize(point);
    }
    // Pads with zeros to two decimals: "5" becomes "50", and a whole number without a point gets
    // "00".
    fraction.resize(2, '0');
    std::string text = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A point goes wherever a multiple of three digits remains: 1234567 has 6 left at i = 1
        // and 3 left at i = 4, giving 1.234.567. The test i > 0 keeps 123 from starting with a
        // point.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += '.';
        text += digits[i];
    }
    text += ',';
    text += fraction;
    text += "\u00A0€";
    return text;
}

// Arguments are evaluated one by one, and an early return skips the rest: without a text the width
// is never evaluated, and without an integer width the text comes back unpadded. Lengths count
// UTF-16 units, not bytes.
ExpressionValue Pad(const FunctionArguments& args, std::string_view name, bool left) {
    RequireCount(args, 3, std::string(name) + "() muss genau 3 Parameter haben");
    const auto textValue = args.Evaluate(0);
    const auto* text = std::get_if<std::string>(&textValue);
    if (!text)
        return std::string();
    const auto widthValue = args.Evaluate(1);
    const auto* width = std::get_if<std::int64_t>(&widthValue);
    if (!width)
        return *text;
    if (*width < 0 || *width > VelmoraExpressionFunctions::MaxPadWidth)
        throw ExpressionException(std::string(name) + "(): Die Breite muss zwischen 0 und " +
                                  std::to_string(VelmoraExpressionFunctions::MaxPadWidth) +
                                  " liegen, nicht " + std::to_string(*width) + ".");
    const auto paddingValue = args.Evaluate(2);
    std::string padding = " ";
    if (const auto* p = std::get_if<std::string>(&paddingValue)) {
        if (p->empty()) {
            // An empty padding text pads with the NUL character, whereas a padding that is no text
            // leaves the space.
            padding = std::string(1, '\0');
        } else {
            // The whole first character, so that a surrogate pair is never cut in two.
            const auto units = Core::Text::Utf16Length(Core::Text::Utf16Left(*p, 1)) == 0 ? 2 : 1;
            padding = std::string(Core::Text::Utf16Left(*p, static_cast<std::size_t>(units)));
        }
    }
    const auto length = static_cast<std::int64_t>(Core::Text::Utf16Length(*text));
    const auto padUnits = static_cast<std::int64_t>(Core::Text::Utf16Length(padding));
    std::string fill;
    // Stops before the width would be exceeded. "7" to width 3 with "0" adds two zeros; with a
    // padding character of two units, width 4 takes just one and ends at 3 units. A text already
    // wide enough is never cut.
    for (std::int64_t have = length; have + padUnits <= *width; have += padUnits)
        fill += padding;
    return left ? fill + *text : *text + fill;
}

} // namespace

bool VelmoraExpressionFunctions::Eingetragen(const ExpressionValue& value) {
    const auto* t = std::get_if<DateTime>(&value);
    return t && *t != ZeroDateTime;
}

ExpressionValue VelmoraExpressionFunctions::IsNullOrWhitespace(const FunctionArguments& args) {
    RequireCount(args, 1, "IsNullOrWhitespace() muss genau 1 Parameter haben");
    const auto value = args.Evaluate(0);
    const auto* text = std::get_if<std::string>(&value);
    // A value that is not a text counts as blank, numbers and dates included.
    return !text || Core::Text::TrimBytes(*text).empty();
}

ExpressionValue VelmoraExpressionFunctions::FormatDate(const FunctionArguments& args) {
    RequireCount(args, 1, "FormatDate() muss genau 1 Parameter haben");
    return DateText(args.Evaluate(0), false);
}

ExpressionValue VelmoraExpressionFunctions::FormatDateTime(const FunctionArguments& args) {
    RequireCount(args, 1, "FormatDateTime() muss genau 1 Parameter haben");
    return DateText(args.Evaluate(0), true);
}

ExpressionValue VelmoraExpressionFunctions::FormatCurrency(const FunctionArguments& args) {
    RequireCount(args, 1, "FormatCurrency() muss genau 1 Parameter haben");
    const auto value = args.Evaluate(0);
    // Only a Dezimal is formatted; an integer value gives an empty text too.
    const auto* amount = std::get_if<Core::Dezimal>(&value);
    return amount ? Currency(*amount) : std::string();
}

ExpressionValue VelmoraExpressionFunctions::PadLeft(const FunctionArguments& args) {
    return Pad(args, "PadLeft", true);
}

ExpressionValue VelmoraExpressionFunctions::PadRight(const FunctionArguments& args) {
    return Pad(args, "PadRight", false);
}

} // namespace Velmora::Scripting
