/*
 * Turns expression text into a tree by recursive descent, from left to right. Each precedence
 * level has its method, from ParseOr as the loosest to ParseUnary, and calls the next tighter one
 * for its operands; parentheses and call arguments start again at ParseOr. The methods share pos_,
 * the next unread character, and depth_, the levels still open. Enter limits the recursion while
 * reading, Adopt the height of the finished tree. The first error throws and ends the parse.
 */
#include "BuiltinFunctions.h"
#include "ExpressionException.h"
#include "ExpressionTree.h"

#include <Velmora.Core/Text.h>
#include <algorithm>
#include <charconv>

namespace Velmora::Scripting {
namespace {

using NodePtr = std::unique_ptr<ExpressionNode>;

NodePtr Leaf(ExpressionNode::Kind kind) {
    auto node = std::make_unique<ExpressionNode>();
    node->kind = kind;
    return node;
}

bool IsIdentifierStart(char c) {
    return Core::Text::IsAsciiLetter(c) || c == '_';
}
bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Good for one text: Parse leaves pos_ behind the last character, and an exception can leave
// depth_ raised.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    NodePtr Parse() {
        SkipSpace();
        // A blank text gives the empty text literal; ParseOr would end in ParsePrimary and fail
        // for want of an operand.
        if (AtEnd()) {
            auto node = Leaf(ExpressionNode::Kind::Literal);
            node->literal = std::string();
            return node;
        }
        auto root = ParseOr();
        SkipSpace();
        if (!AtEnd())
            Fail("Unerwartetes Zeichen");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw ExpressionException(what + " an Stelle " + std::to_string(pos_ + 1) + " im Ausdruck.");
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    void SkipSpace() {
        while (!AtEnd() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }

    // Takes the symbol when it comes next (after white space).
    bool Take(std::string_view symbol) {
        SkipSpace();
        // pos_ never passes the end, so substr cannot throw; near the end it comes out shorter and
        // simply does not match.
        if (text_.substr(pos_, symbol.size()) != symbol)
            return false;
        pos_ += symbol.size();
        return true;
    }

    // Takes the word (any letter case) when it comes next as a whole identifier.
    bool TakeWord(std::string_view word) {
        SkipSpace();
        const auto candidate = text_.substr(pos_, word.size());
        if (!Core::Text::EqualsIgnoreAsciiCase(candidate, word))
            return false;
        // Keeps "order" from being read as "or" followed by "der".
        if (pos_ + word.size() < text_.size() && IsIdentifierPart(text_[pos_ + word.size()]))
            return false;
        pos_ += word.size();
        return true;
    }

    // Counts the levels still open, which parentheses need because they make no node: "((1))" has
    // height 1 but reaches depth 2. Each caller lowers depth_ again once its inner part is read.
    void Enter() {
        if (++depth_ > MaxExpressionDepth)
            Fail("Der Ausdruck ist zu tief verschachtelt");
    }

    // Each node adds one level, so that long chains such as 1+1+…+1 stay within the depth that
    // evaluation can afford, not only nested parentheses.
    void Adopt(ExpressionNode& parent, NodePtr child) {
        // A chain grows to the left: 1+1 has height 2 and 1+1+1 has height 3, so 200 operands pass
        // and the 201st fails.
        parent.height = std::max(parent.height, child->height + 1);
        if (parent.height > MaxExpressionDepth)
            Fail("Der Ausdruck ist zu tief verschachtelt");
        parent.children.push_back(std::move(child));
    }

    // Left is adopted first, so children[0] is the left operand and children[1] the right. And and
    // Or leave op at its default.
    NodePtr Combine(ExpressionNode::Kind kind, NodePtr left, NodePtr right,
                    BinaryOperator op = BinaryOperator::Add) {
        auto node = Leaf(kind);
        node->op = op;
        Adopt(*node, std::move(left));
        Adopt(*node, std::move(right));
        return node;
    }

    NodePtr ParseOr() {
        auto left = ParseAnd();
        while (Take("||") || TakeWord("or"))
            left = Combine(ExpressionNode::Kind::Or, std::move(left), ParseAnd());
        return left;
    }

    NodePtr ParseAnd() {
        auto left = ParseEquality();
        while (Take("&&") || TakeWord("and"))
            left = Combine(ExpressionNode::Kind::And, std::move(left), ParseEquality());
        return left;
    }

    NodePtr ParseEquality() {
        auto left = ParseRelational();
        for (;;) {
            BinaryOperator op;
            // The longer symbol comes first; taking "=" from "==" would leave a second "=" where
            // an operand must start.
            if (Take("==") || Take("="))
                op = BinaryOperator::Equal;
            else if (Take("!=") || Take("<>"))
                op = BinaryOperator::NotEqual;
            else
                return left;
            left = Combine(ExpressionNode::Kind::Binary, std::move(left), ParseRelational(), op);
        }
    }

    NodePtr ParseRelational() {
        auto left = ParseAdditive();
        for (;;) {
            BinaryOperator op;
            // "<=" and ">=" must be tried before "<" and ">". "<>" is only looked at and left for
            // ParseEquality; otherwise "1 <> 2" would lose its "<" here and fail at ">".
            if (Take("<="))
                op = BinaryOperator::LessOrEqual;
            else if (Take(">="))
                op = BinaryOperator::GreaterOrEqual;
            else if (PeekSymbol("<>"))
                return left;
            else if (Take("<"))
                op = BinaryOperator::Less;
            else if (Take(">"))
                op = BinaryOperator::Greater;
            else
                return left;
            left = Combine(ExpressionNode::Kind::Binary, std::move(left), ParseAdditive(), op);
        }
    }

    bool PeekSymbol(std::string_view symbol) {
        SkipSpace();
        return text_.substr(pos_, symbol.size()) == symbol;
    }

    // The loop makes it left-associative: 10-3-2 is (10-3)-2 = 5, whereas recursion on the right
    // would give 9.
    NodePtr ParseAdditive() {
        auto left = ParseMultiplicative();
        for (;;) {
            BinaryOperator op;
            if (Take("+"))
                op = BinaryOperator::Add;
            else if (Take("-"))
                op = BinaryOperator::Subtract;
            else
                return left;
            left = Combine(ExpressionNode::Kind::Binary, std::move(left), ParseMultiplicative(), op);
        }
    }

    NodePtr ParseMultiplicative() {
        auto left = ParseUnary();
        for (;;) {
            BinaryOperator op;
            if (Take("*"))
                op = BinaryOperator::Multiply;
            else if (Take("/"))
                op = BinaryOperator::Divide;
            else if (Take("%"))
                op = BinaryOperator::Modulo;
            else
                return left;
            left = Combine(ExpressionNode::Kind::Binary, std::move(left), ParseUnary(), op);
        }
    }

    // Prefix operators bind tighter than the binary ones, so "not a = b" is (not a) = b. As
    // operands come from here, "2--1" subtracts a negated 1.
    NodePtr ParseUnary() {
        ExpressionNode::Kind kind;
        if (Take("-"))
            kind = ExpressionNode::Kind::Negate;
        else if (!PeekSymbol("!=") && Take("!"))
            kind = ExpressionNode::Kind::Not;
        else if (TakeWord("not"))
            kind = ExpressionNode::Kind::Not;
        else
            return ParsePrimary();
        // The operand is read by recursion, so a long run such as "----1" must be stopped on the
        // way down; Adopt measures it only on the way back.
        Enter();
        auto node = Leaf(kind);
        Adopt(*node, ParseUnary());
        --depth_;
        return node;
    }

    NodePtr ParsePrimary() {
        SkipSpace();
        if (AtEnd())
            Fail("Unerwartetes Ende");
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            Enter();
            auto inner = ParseOr();
            --depth_;
            if (!Take(")"))
                Fail("Schließende Klammer erwartet");
            return inner;
        }
        if (c == '[')
            return ParseBracketParameter();
        if (c == '\'')
            return ParseText();
        if (c >= '0' && c <= '9')
            return ParseNumber();
        if (IsIdentifierStart(c))
            return ParseIdentifier();
        Fail("Unerwartetes Zeichen");
    }

    // The name is everything up to the first "]", spaces and points included, so it cannot hold a
    // "]" itself; "[]" gives an empty name.
    NodePtr ParseBracketParameter() {
        const auto close = text_.find(']', pos_ + 1);
        if (close == std::string_view::npos)
            Fail("Schließende eckige Klammer erwartet");
        auto node = Leaf(ExpressionNode::Kind::Parameter);
        node->name = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        return node;
    }

    NodePtr ParseText() {
        const auto start = pos_;
        ++pos_;
        std::string value;
        for (;;) {
            if (AtEnd()) {
                // Points the message at the opening quote instead of the end of the text.
                pos_ = start;
                Fail("Nicht abgeschlossener Text");
            }
            const char c = text_[pos_++];
            if (c == '\'')
                break;
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash as the last character: the next round finds the end and reports the
            // unclosed text.
            if (AtEnd())
                continue;
            switch (const char e = text_[pos_++]) {
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case '\\':
            case '\'':
                value += e;
                break;
            default:
                pos_ -= 2;
                Fail("Unbekannte Escape-Folge");
            }
        }
        auto node = Leaf(ExpressionNode::Kind::Literal);
        node->literal = std::move(value);
        return node;
    }

    NodePtr ParseNumber() {
        const auto start = pos_;
        while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        bool fraction = false;
        // A point counts only with a digit behind it; in "1." the number is 1 and the point is
        // left over, which fails later.
        if (pos_ + 1 < text_.size() && text_[pos_] == '.' && text_[pos_ + 1] >= '0' &&
            text_[pos_ + 1] <= '9') {
            fraction = true;
            ++pos_;
            while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
        }
        // Refuses "12ab" as a whole instead of reading 12 and then a name.
        if (!AtEnd() && IsIdentifierPart(text_[pos_]))
            Fail("Ungültige Zahl");
        const auto digits = text_.substr(start, pos_ - start);
        auto node = Leaf(ExpressionNode::Kind::Literal);
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
        // Whole numbers become std::int64_t while they fit; 9223372036854775808 is one too large,
        // so from_chars reports an error and it goes on to Dezimal, as does "1.0".
        if (!fraction && error == std::errc() && end == digits.data() + digits.size()) {
            node->literal = integer;
            return node;
        }
        try {
            node->literal = Core::Dezimal::Parse(digits);
        } catch (const Core::DezimalFehler&) {
            pos_ = start;
            Fail("Zahl außerhalb des Wertebereichs");
        }
        return node;
    }

    NodePtr ParseIdentifier() {
        const auto start = pos_;
        while (!AtEnd() && IsIdentifierPart(text_[pos_]))
            ++pos_;
        const auto word = text_.substr(start, pos_ - start);
        if (Core::Text::EqualsIgnoreAsciiCase(word, "true") ||
            Core::Text::EqualsIgnoreAsciiCase(word, "false")) {
            auto node = Leaf(ExpressionNode::Kind::Literal);
            node->literal = word.size() == 4;
            return node;
        }
        if (Core::Text::EqualsIgnoreAsciiCase(word, "null"))
            return Leaf(ExpressionNode::Kind::Literal);
        if (!Take("(")) {
            // A bare name is a parameter as well, like a bracketed one without points.
            auto node = Leaf(ExpressionNode::Kind::Parameter);
            node->name = std::string(word);
            return node;
        }
        auto node = Leaf(ExpressionNode::Kind::Call);
        node->name = std::string(word);
        node->builtin = FindBuiltin(word);
        Enter();
        // "f()" leaves children empty; after a comma ParseOr demands an operand, so "f(1,)" fails.
        if (!Take(")")) {
            do
                Adopt(*node, ParseOr());
            while (Take(","));
            if (!Take(")"))
                Fail("Schließende Klammer erwartet");
        }
        --depth_;
        return node;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

// The tree owns copies of its names and texts, so the argument need not outlive the call; root is
// never null.
ParsedExpression ParseExpression(std::string_view text) {
    return ParsedExpression{Parser(text).Parse()};
}

} // namespace Velmora::Scripting
