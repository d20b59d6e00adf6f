#pragma once

#include "ExpressionValue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Scripting {

enum class BinaryOperator {
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual
};

/// One node of a parsed expression. Parsed trees are shared between threads and never changed.
struct ExpressionNode {
    enum class Kind { Literal, Parameter, Call, Negate, Not, Binary, And, Or };

    Kind kind = Kind::Literal;
    ExpressionValue literal;                 // Literal
    std::string name;                        // Parameter name, or the function name as written
    BinaryOperator op = BinaryOperator::Add; // Binary
    int builtin = -1; // Call: index of the built-in function matching the name in any case
    int height = 1;   // levels of this node and the deepest path below it
    std::vector<std::unique_ptr<ExpressionNode>> children;
};

/// A parsed expression; an empty text parses to the empty text literal.
struct ParsedExpression {
    std::unique_ptr<ExpressionNode> root;
};

/// How deep operators and parentheses may nest; keeps evaluation off the end of the stack.
inline constexpr int MaxExpressionDepth = 200;

/// Parses the text; syntax errors raise an ExpressionException.
ParsedExpression ParseExpression(std::string_view text);

} // namespace Velmora::Scripting
