/*
 * Turns template text into a node tree by recursive descent over a UTF-16 copy, so that error
 * positions are plain indexes into that copy. Sequence collects literal text and hands "[" to
 * Group and "{" to Placeholder; Group calls Sequence again for each alternative. They share one
 * cursor, `pos_`, and each leaves it behind what it has consumed. Key occurrences are gathered
 * during the same pass, in source order. A syntax error leaves the whole recursion as an
 * exception, which TryParse turns into a result.
 */
#include "NameTemplate.h"
#include "Utf16Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

using Utf16Text::ToUtf8;

// These characters carry syntax, and a backslash may stand only before one of them. Each is a
// single UTF-16 unit, which lets an escape be consumed as exactly two.
bool IsSpecial(char16_t c) {
    return c == u'\\' || c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u'|';
}
bool IsLowerAscii(char16_t c) {
    return c >= u'a' && c <= u'z';
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The whole character at i, so that a message never shows half a surrogate pair.
std::u16string_view CharacterAt(std::u16string_view text, std::size_t i) {
    // A surrogate without its partner is returned as one unit, and the size check keeps a lead at
    // the end of the text from reading past it.
    const bool pair = U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]);
    return text.substr(i, pair ? 2 : 1);
}

// Character classes are defined on code points, so a surrogate pair has to be joined before
// u_charType is asked.
UChar32 CodePointAt(std::u16string_view text, std::size_t i) {
    const auto c = CharacterAt(text, i);
    return c.size() == 2 ? U16_GET_SUPPLEMENTARY(c[0], c[1]) : c[0];
}

// The German messages of the template editor.
std::string AtEndOfTemplate() {
    return R"(„\“ am Ende der Vorlage; als Text „\\“ schreiben.)";
}
std::string InvalidEscape(std::u16string_view c) {
    return R"(„\)" + ToUtf8(c) + R"(“ ist kein gültiges Escape; erlaubt sind \{ \} \[ \] \| und \\.)";
}
std::string UnopenedBrace() {
    return R"(„}“ ohne öffnendes „{“; als Text „\}“ schreiben.)";
}
std::string UnopenedBracket() {
    return R"(„]“ ohne öffnendes „[“; als Text „\]“ schreiben.)";
}
std::string StrayBar() {
    return R"(„|“ ist nur in {…} und […] erlaubt; als Text „\|“ schreiben.)";
}
std::string TooDeep() {
    return "Optionale Teile sind zu tief verschachtelt (höchstens " + std::to_string(NameTemplate::MaxDepth) +
           " Ebenen).";
}
std::string UnclosedBracket() {
    return "„[“ wird nicht mit „]“ geschlossen.";
}
std::string EmptyPlaceholder() {
    return "Leerer Platzhalter „{}“.";
}
std::string WhiteSpaceInPlaceholder() {
    return "Leerraum ist in {…} nicht erlaubt.";
}
std::string NotInPlaceholder(std::u16string_view c) {
    return "„" + ToUtf8(c) + "“ ist in {…} nicht erlaubt (fehlt davor ein „}“?); Schlüssel bestehen aus " +
           "a–z, 0–9, „_“, „-“, „:“ und „*“.";
}
std::string UnclosedBrace() {
    return "„{“ wird nicht mit „}“ geschlossen.";
}
std::string EmptyAlternative() {
    return "Leere Alternative im Platzhalter (z. B. „{a||b}“).";
}
std::string MissingSystem() {
    return "Vor „:“ fehlt das Namenssystem.";
}
std::string MissingLanguage() {
    return "Nach „:“ fehlt die Sprache (z. B. „de“ oder „*“).";
}
std::string SecondColon() {
    return "Ein Schlüssel hat höchstens ein „:“.";
}
std::string UpperCase(std::u16string_view token) {
    return "Großbuchstaben sind in Schlüsseln nicht erlaubt („" + ToUtf8(token) + "“ → „" +
           ToUtf8(Utf16Text::Lower(token)) + "“).";
}
std::string MustStartLower(std::string_view label, std::u16string_view token) {
    return std::string(label) + " muss mit einem Kleinbuchstaben a–z beginnen („" + ToUtf8(token) + "“).";
}
std::string InvalidCharacter(std::u16string_view c, std::string_view label, std::u16string_view token,
                             char16_t extra) {
    return "Ungültiges Zeichen „" + ToUtf8(c) + "“ in " + std::string(label) + " „" + ToUtf8(token) +
           "“; erlaubt sind a–z, 0–9 und „" + ToUtf8(std::u16string_view(&extra, 1)) + "“.";
}

// Looking one level deep is enough: a nested group is finished before the one around it, so its
// HasSlots is already final.
bool HoldsSlots(const std::vector<NameTemplate::Node>& sequence) {
    for (const auto& node : sequence) {
        if (std::holds_alternative<NameTemplate::SlotNode>(node.Value))
            return true;
        if (const auto* group = std::get_if<NameTemplate::OptionalNode>(&node.Value);
            group && group->HasSlots)
            return true;
    }
    return false;
}

} // namespace

// Walks the template once from left to right; positions are UTF-16 code units from 0.
class NameTemplate::Parser {
public:
    // source_ only views the caller's text, which must therefore live until Run has copied it.
    explicit Parser(std::string_view text) : source_(text), text_(Utf16Text::FromUtf8(text)) {}

    NameTemplate Run() {
        // Must come before the return, because this call fills occurrences_. With false it can
        // only return at the end of the text, since a stray "]" or "|" fails.
        auto nodes = Sequence(false);
        return NameTemplate(std::string(source_), std::move(nodes), std::move(occurrences_));
    }

private:
    // Being noreturn, it lets callers go on without an else branch, for example to index text_
    // right after an AtEnd check.
    [[noreturn]] static void Fail(std::size_t position, std::string message) {
        throw NameTemplateException(
            NameTemplateError{static_cast<std::int32_t>(position), std::move(message)});
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    // Stops at the end of the text or, inside a group, on the "]" or "|" without consuming it, so
    // that Group can see which of the two it was.
    std::vector<Node> Sequence(bool inGroup) {
        std::vector<Node> nodes;
        std::u16string literal;
        // Runs before each nested part and at the end, so nodes keep the order of the text.
        // Escapes join the surrounding literal: "a\{b" becomes the single text node "a{b".
        const auto flushLiteral = [&] {
            if (!literal.empty())
                nodes.push_back(Node{TextNode{ToUtf8(literal)}});
            literal.clear();
        };
        while (!AtEnd()) {
            const char16_t c = text_[pos_];
            if (c == u'\\') {
                if (pos_ + 1 == text_.size())
                    Fail(pos_, AtEndOfTemplate());
                if (!IsSpecial(text_[pos_ + 1]))
                    Fail(pos_, InvalidEscape(CharacterAt(text_, pos_ + 1)));
                literal.push_back(text_[pos_ + 1]);
                pos_ += 2;
            } else if (c == u'[') {
                flushLiteral();
                nodes.push_back(Group());
            } else if (c == u'{') {
                flushLiteral();
                nodes.push_back(Placeholder());
            } else if (c == u'}') {
                Fail(pos_, UnopenedBrace());
            } else if (c == u']' || c == u'|') {
                if (inGroup)
                    break; // the group consumes it
                Fail(pos_, c == u']' ? UnopenedBracket() : StrayBar());
            } else {
                literal.push_back(c);
                ++pos_;
            }
        }
        flushLiteral();
        return nodes;
    }

    Node Group() {
        // The opening position is kept because a missing "]" shows only at the end of the text,
        // yet the error should point at the "[".
        const std::size_t start = pos_++;
        // The depth counts this group already, so 32 nested groups pass and the 33rd fails at its
        // own "[". This bounds the recursion here and, as the tree is no deeper, in rendering.
        if (++depth_ > MaxDepth)
            Fail(start, TooDeep());
        OptionalNode group;
        for (;;) {
            auto alternative = Sequence(true);
            // Once the end is ruled out, the cursor stands on "]" or "|", which the loop's exit
            // test relies on.
            if (AtEnd())
                Fail(start, UnclosedBracket());
            group.HasSlots = group.HasSlots || HoldsSlots(alternative);
            group.Alternatives.push_back(std::move(alternative));
            // Consumes the delimiter either way; a "|" starts the next alternative. "[a|]" yields
            // two, the second empty, which is allowed here and renders as no text.
            if (text_[pos_++] == u']')
                break;
        }
        --depth_;
        return Node{std::move(group)};
    }

    Node Placeholder() {
        const std::size_t start = pos_++;
        // Checked ahead of the loop, which would otherwise report "{}" as an empty alternative.
        if (!AtEnd() && text_[pos_] == u'}')
            Fail(start, EmptyPlaceholder());
        SlotNode slot;
        for (;;) {
            const std::size_t keyStart = pos_;
            // Finds only the end of the key and rejects characters that hint at a missing "}"; the
            // form of the key itself is left to Key.
            while (!AtEnd() && text_[pos_] != u'|' && text_[pos_] != u'}') {
                const char16_t c = text_[pos_];
                if (Utf16Text::IsWhiteSpace(c))
                    Fail(pos_, WhiteSpaceInPlaceholder());
                if (c == u'[' || c == u']' || c == u'\\' || c == u'{')
                    Fail(pos_, NotInPlaceholder(CharacterAt(text_, pos_)));
                ++pos_;
            }
            if (AtEnd())
                Fail(start, UnclosedBrace());
            // Catches "{a||b}" as well as "{|a}" and "{a|}", since each leaves a key of length
            // zero.
            if (pos_ == keyStart)
                Fail(keyStart, EmptyAlternative());
            slot.Alternatives.push_back(Key(keyStart, pos_));
            occurrences_.push_back(slot.Alternatives.back());
            if (text_[pos_++] == u'}')
                break;
        }
        return Node{std::move(slot)};
    }

    // In "{lat|name:de}" the second key starts at 5, so its colon is at 4 within the key and the
    // language is checked from 5 + 4 + 1 = 10.
    KeyOccurrence Key(std::size_t start, std::size_t end) const {
        const std::u16string_view key = std::u16string_view(text_).substr(start, end - start);
        const auto colon = key.find(u':');
        if (colon == 0)
            Fail(start, MissingSystem());
        // Without a colon, `colon` is npos and substr takes the whole key as the system.
        const auto system = key.substr(0, colon);
        Token(system, start, u'_', "Namenssystem");
        KeyOccurrence occurrence{ToUtf8(key), ToUtf8(system), std::nullopt, static_cast<std::int32_t>(start)};
        if (colon == std::u16string_view::npos)
            return occurrence;
        const auto language = key.substr(colon + 1);
        if (language.empty())
            Fail(start + colon, MissingLanguage());
        // The star is accepted only as the entire language; anywhere else Token rejects it.
        if (language != u"*") {
            // Tested before Token, which would report the colon merely as an invalid character. In
            // "{a:b:c}" the position is 1 + 1 + 1 + 1 = 4, the second colon.
            if (const auto second = language.find(u':'); second != std::u16string_view::npos)
                Fail(start + colon + 1 + second, SecondColon());
            Token(language, start + colon + 1, u'-', "Sprache");
        }
        occurrence.Language = ToUtf8(language);
        return occurrence;
    }

    // Accepts a letter a–z first, then also digits and `extra`. An empty token would pass
    // unnoticed, so callers rule it out beforehand.
    static void Token(std::u16string_view token, std::size_t start, char16_t extra, std::string_view label) {
        for (std::size_t i = 0; i < token.size(); ++i) {
            const char16_t c = token[i];
            if (IsLowerAscii(c) || (i > 0 && (IsDigit(c) || c == extra)))
                continue;
            // Comes before the other two failures so that "Lat" gets the hint "lat" instead of the
            // rule about first characters. The test covers upper-case letters beyond ASCII too.
            if (u_charType(CodePointAt(token, i)) == U_UPPERCASE_LETTER)
                Fail(start + i, UpperCase(token));
            if (i == 0)
                Fail(start, MustStartLower(label, token));
            Fail(start + i, InvalidCharacter(CharacterAt(token, i), label, token, extra));
        }
    }

    std::string_view source_;
    std::u16string text_;
    std::size_t pos_ = 0;
    std::int32_t depth_ = 0;
    std::vector<KeyOccurrence> occurrences_;
};

NameTemplate::NameTemplate(std::string source, std::vector<Node> nodes,
                           std::vector<KeyOccurrence> occurrences)
    : source_(std::move(source)), nodes_(std::move(nodes)), occurrences_(std::move(occurrences)) {
    keys_.reserve(occurrences_.size());
    // Reads the member, not the parameter, which has been moved from by now.
    for (const auto& occurrence : occurrences_)
        keys_.push_back(occurrence.Key);
}

NameTemplate NameTemplate::Parse(std::string_view text) {
    return Parser(text).Run();
}

bool NameTemplate::TryParse(std::optional<std::string_view> text, std::optional<NameTemplate>& result,
                            std::optional<NameTemplateError>& error) {
    // Both outputs are cleared first, so a value from an earlier call cannot survive, and on
    // return exactly one of them is set.
    result.reset();
    error.reset();
    if (!text) {
        error = NameTemplateError{0, "Keine Vorlage angegeben."};
        return false;
    }
    try {
        result.emplace(Parse(*text));
        return true;
    } catch (const NameTemplateException& e) {
        // Only syntax errors become a result; other exceptions, such as a failed allocation, pass
        // through to the caller.
        error = e.Error();
        return false;
    }
}

} // namespace KAVIRON::Wiki::Contracts::Names
