/*
 * Turns JSON text into a tree of JsonValue by recursive descent, and feeds such a tree back to a
 * JsonWriter. Both read functions build a Reader, whose methods share one position in the text:
 * Value picks the kind from the first byte, and Object and Array call Value again one level
 * deeper. These methods start on the first byte of their piece and leave the position just past
 * its last, so skipping white space is the job of whoever calls them. A syntax error throws with
 * the position at that moment, and no partial tree is returned.
 */
#include "JsonReader.h"

#include "JsonWriter.h"
#include "Text.h"

#include <algorithm>

namespace Text = Velmora::Core::Text;

namespace Velmora::Core {
namespace {

// Holds a view of the text and a reference to the options and copies neither, so both must outlive
// it. The read functions use it as a temporary within one expression.
class Reader {
public:
    Reader(std::string_view text, const JsonReadOptions& options) : text_(text), options_(options) {}

    JsonValue Document() {
        // Checked once for the whole text, so String() can copy bytes from 0x80 up without looking
        // at them.
        if (!Text::IsValidUtf8(text_))
            Fail("invalid UTF-8");
        SkipSpace();
        JsonValue value = Value(0);
        SkipSpace();
        // White space is already skipped, so whatever is left does not belong to the value: "1 2"
        // fails at byte 2.
        if (pos_ != text_.size())
            Fail("unexpected text after the value");
        return value;
    }

    JsonValue At(std::size_t& offset) {
        // An offset past the end is pulled back to the end, where Value fails with "unexpected end
        // of text".
        pos_ = std::min(offset, text_.size());
        SkipSpace();
        JsonValue value = Value(0);
        // Outside strings every byte is checked by the grammar; the strings are checked here, where
        // the value's extent is known, instead of scanning the rest of the text on every call.
        if (!Text::IsValidUtf8(value.Source(text_))) {
            // Moves the reported position from the end of the value back to its start.
            pos_ = value.begin;
            Fail("invalid UTF-8");
        }
        // Reached only on success; after a throw the caller's offset is unchanged.
        offset = pos_;
        return value;
    }

private:
    // Reports pos_ as it stands, which is why some callers move it back first.
    [[noreturn]] void Fail(const std::string& what) const { throw JsonReadError(what, pos_); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Gives '\0' at the end, so callers can compare without a bounds check. A NUL byte in the text
    // looks the same; where the difference matters, AtEnd() decides.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Loops because white space can follow a comment and another comment can follow that. With
    // comments off, a '/' is left where it is for the caller's grammar to reject.
    void SkipSpace() {
        for (;;) {
            while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
                ++pos_;
            if (!options_.allowComments || Peek() != '/')
                return;
            if (text_.substr(pos_, 2) == "//") {
                const auto end = text_.find('\n', pos_);
                // A line comment may run to the end of the text, while a block comment must be
                // closed.
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos)
                    Fail("unterminated comment");
                pos_ = end + 2;
            } else {
                Fail("unexpected character '/'");
            }
        }
    }

    // Near the end substr gives a shorter piece, so a cut-off "tru" fails as a plain mismatch.
    // What follows the literal is not looked at: the x of "truex" is left to the caller.
    void Expect(std::string_view literal) {
        if (text_.substr(pos_, literal.size()) != literal)
            Fail("expected '" + std::string(literal) + "'");
        pos_ += literal.size();
    }

    // `depth` is the number of containers around this value, 0 for the outermost. The span is
    // taken around the dispatch, so it holds the value's own bytes without the space beside them.
    JsonValue Value(std::size_t depth) {
        JsonValue v;
        v.begin = pos_;
        switch (Peek()) {
        case '{':
            Object(v, depth + 1);
            break;
        case '[':
            Array(v, depth + 1);
            break;
        case '"':
            v.kind = JsonValue::Kind::String;
            v.text = String();
            break;
        case 't':
            Expect("true");
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            break;
        case 'f':
            Expect("false");
            v.kind = JsonValue::Kind::Bool;
            break;
        // A fresh JsonValue already has kind Null, just as its boolean is already false in the
        // case above.
        case 'n':
            Expect("null");
            break;
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
                v.kind = JsonValue::Kind::Number;
                v.text = Number();
                break;
            }
            Fail(AtEnd() ? "unexpected end of text" : "unexpected character");
        }
        v.end = pos_;
        return v;
    }

    // Bounds the recursion and with it the stack. It gets the container's own level: with maxDepth
    // 2, "[[1]]" is read and "[[[1]]]" fails at byte 2, the third bracket. With 0 only scalars
    // pass.
    void Nest(std::size_t depth) const {
        if (depth > options_.maxDepth)
            Fail("nesting deeper than " + std::to_string(options_.maxDepth) + " levels");
    }

    void Object(JsonValue& v, std::size_t depth) {
        Nest(depth);
        v.kind = JsonValue::Kind::Object;
        ++pos_;
        SkipSpace();
        // The empty object is settled here, so a '}' found in place of a name inside the loop can
        // only follow a comma.
        if (Peek() == '}') {
            ++pos_;
            return;
        }
        for (;;) {
            if (Peek() != '"')
                Fail(Peek() == '}' ? "trailing comma" : "expected a member name");
            auto name = String();
            SkipSpace();
            Expect(":");
            SkipSpace();
            // The name is moved out inside emplace_back, after Value has returned. Duplicate names
            // are simply appended.
            v.members.emplace_back(std::move(name), Value(depth));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                SkipSpace();
                // With the option off, the brace stays unread and the next turn reports it as a
                // trailing comma.
                if (options_.allowTrailingCommas && Peek() == '}') {
                    ++pos_;
                    return;
                }
                continue;
            }
            Expect("}");
            return;
        }
    }

    // The same walk as Object without the names, including the early way out for the empty case.
    void Array(JsonValue& v, std::size_t depth) {
        Nest(depth);
        v.kind = JsonValue::Kind::Array;
        ++pos_;
        SkipSpace();
        if (Peek() == ']') {
            ++pos_;
            return;
        }
        for (;;) {
            if (Peek() == ']')
                Fail("trailing comma");
            v.elements.push_back(Value(depth));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                SkipSpace();
                if (options_.allowTrailingCommas && Peek() == ']') {
                    ++pos_;
                    return;
                }
                continue;
            }
            Expect("]");
            return;
        }
    }

    // Checks the grammar but converts nothing, so no digit is lost and no numeric range applies.
    std::string Number() {
        const auto start = pos_;
        const auto digits = [&] {
            const auto from = pos_;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
                ++pos_;
            return pos_ - from;
        };
        if (Peek() == '-')
            ++pos_;
        // A leading zero is the whole integer part: of "012" this reads "0" and leaves the "12" to
        // the caller.
        if (Peek() == '0') {
            ++pos_;
        } else if (digits() == 0) {
            Fail("invalid number");
        }
        if (Peek() == '.') {
            ++pos_;
            // The point needs a digit behind it, as the exponent does below: "1." fails at byte 2.
            if (digits() == 0)
                Fail("invalid number");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-')
                ++pos_;
            if (digits() == 0)
                Fail("invalid number");
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // Builds one 16-bit unit from four digits, the highest first: 00E9 gives 0, 0, 0xE, 0xE9. The
    // length is tested beforehand, so the loop stays inside the text.
    unsigned Hex4() {
        if (pos_ + 4 > text_.size())
            Fail("incomplete \\u escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = Text::HexDigitValue(text_[pos_++]);
            if (digit < 0)
                Fail("invalid \\u escape");
            value = (value << 4) | static_cast<unsigned>(digit);
        }
        return value;
    }

    std::string String() {
        ++pos_; // opening quote
        std::string out;
        for (;;) {
            if (AtEnd())
                Fail("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would compare
            // as negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in string");
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            // A backslash at the very end yields '\0' here and lands in the default case.
            const char e = Peek();
            ++pos_;
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                Text::AppendUtf8(out, EscapedCodePoint());
                break;
            default:
                // Puts the position back on the byte after the backslash, which also brings it
                // inside the text again when the text ended there.
                --pos_;
                Fail("invalid escape");
            }
        }
    }

    // The code point of a \u escape whose "\u" has just been read, with the low half of a pair.
    char32_t EscapedCodePoint() {
        const unsigned unit = Hex4();
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && text_.substr(pos_, 2) == "\\u") {
            const auto afterHigh = pos_;
            pos_ += 2;
            const unsigned low = Hex4();
            // The halves carry ten bits each: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            if (low >= 0xDC00 && low <= 0xDFFF)
                return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            // Not a low half: that escape stands on its own.
            pos_ = afterHigh;
        }
        // What is still in the surrogate range lacks its partner, be it a high or a low half.
        // Surrogates have no valid UTF-8 form, so it is refused or replaced.
        if (unit < 0xD800 || unit > 0xDFFF)
            return unit;
        if (!options_.replaceLoneSurrogates)
            Fail("unpaired surrogate");
        return 0xFFFD;
    }

    std::string_view text_;
    const JsonReadOptions& options_;
    std::size_t pos_ = 0;
};

} // namespace

// A linear search from the back. On a value without members, such as a number, it gives nullptr.
// The pointer leads into this value's own tree and is good only while that tree is neither changed
// nor destroyed.
const JsonValue* JsonValue::Find(std::string_view name) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

JsonValue ReadJson(std::string_view text, const JsonReadOptions& options) {
    return Reader(text, options).Document();
}

JsonValue ReadJsonAt(std::string_view text, std::size_t& offset, const JsonReadOptions& options) {
    return Reader(text, options).At(offset);
}

// Recurses as deep as the tree is nested. The writer must stand where a value is allowed,
// otherwise it throws.
void WriteJson(JsonWriter& writer, const JsonValue& value) {
    switch (value.kind) {
    case JsonValue::Kind::Null:
        writer.Null();
        return;
    case JsonValue::Kind::Bool:
        writer.Bool(value.boolean);
        return;
    case JsonValue::Kind::Number:
        // The writer checks the raw text against the number grammar again, so a tree built by hand
        // with a malformed number throws here.
        writer.Number(value.text);
        return;
    case JsonValue::Kind::String:
        writer.String(value.text);
        return;
    case JsonValue::Kind::Array:
        writer.BeginArray();
        for (const auto& element : value.elements)
            WriteJson(writer, element);
        writer.EndArray();
        return;
    case JsonValue::Kind::Object:
        writer.BeginObject();
        for (const auto& [name, member] : value.members) {
            writer.Name(name);
            WriteJson(writer, member);
        }
        writer.EndObject();
        return;
    }
}

} // namespace Velmora::Core
