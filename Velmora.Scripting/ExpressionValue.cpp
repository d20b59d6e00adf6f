/*
 * Converts expression values to German text, splits a DateTime into day and time, and reads German
 * numbers back. ValueText formats a DateTime from DatePart and TimePart, which split at the same
 * floor and so fit together. ReadGermanNumber rewrites its input with "." as the decimal point and
 * leaves the conversion to Dezimal::Parse.
 */
#include "ExpressionValue.h"

#include "ExpressionException.h"

#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>

namespace Velmora::Scripting {

std::string ValueText(const ExpressionValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(const Core::Dezimal& d) const { return Core::GermanFormat::Decimal(d); }
        std::string operator()(double d) const { return Core::GermanFormat::Double(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(DateTime t) const {
            return Core::GermanFormat::DateTime(DatePart(t), TimePart(t));
        }
        std::string operator()(const Bytes&) const {
            throw ExpressionException("Ein Bytewert (etwa ein Bild) lässt sich nicht als Text schreiben.");
        }
    };
    return std::visit(Visitor{}, value);
}

std::chrono::year_month_day DatePart(DateTime value) {
    // floor rounds down before 1970 as well: one hour before the epoch gives 31 December 1969, and
    // TimePart then gives 23:00, not a negative time.
    const auto day = std::chrono::floor<std::chrono::days>(value);
    return std::chrono::year_month_day{std::chrono::sys_days(day.time_since_epoch())};
}

Core::TimeOfDay TimePart(DateTime value) {
    const auto day = std::chrono::floor<std::chrono::days>(value);
    // Fractions of a second are dropped.
    return Core::TimeOfDay(std::chrono::floor<std::chrono::seconds>(value - day));
}

std::optional<Core::Dezimal> ReadGermanNumber(std::string_view text) {
    text = Core::Text::TrimBytes(text);
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        plain += text[i++];
    // Grouping points are taken only where they group thousands, so "2.5" is refused instead of
    // silently read as 25.
    std::size_t group = 0;
    bool grouped = false;
    bool digits = false;
    for (; i < text.size() && text[i] != ','; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++group;
            digits = true;
        } else if (c == '.') {
            // The leading group has one to three digits, later ones three: in "12.345.678" group
            // is 2 at the first point, 3 at the second. "1234.567" is refused at its point.
            if (group == 0 || (grouped && group != 3) || (!grouped && group > 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            return std::nullopt;
        }
    }
    if (grouped && group != 3)
        return std::nullopt;
    // The loop stopped at a comma; a second one is refused below as a non-digit.
    if (i < text.size()) {
        plain += '.';
        ++i;
        bool fraction = false;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            plain += text[i];
            fraction = true;
        }
        if (!fraction)
            return std::nullopt;
        digits = true;
    }
    // Only an empty text or a lone sign gets here without digits.
    if (!digits)
        return std::nullopt;
    return Core::Dezimal::Parse(plain); // the text is well-formed here; only an overflow throws
}

} // namespace Velmora::Scripting
