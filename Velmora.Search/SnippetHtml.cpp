/*
 * Converts marked snippet text to HTML in two passes over its bytes. The first removes zero-width
 * spaces, the second replaces marks by tags and escapes the rest. Working on bytes is sound for
 * UTF-8, because the encoding of one character never starts inside another. Marks are not paired
 * up here, so the input must already be balanced.
 */
#include "Velmora.Search/SnippetHtml.h"

#include "Velmora.Search/SnippetWindow.h"

namespace Velmora::Search::SnippetHtml {

namespace {

constexpr std::string_view ZeroWidthSpace = "\u200B";

std::string WithoutZeroWidthSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, ZeroWidthSpace.size()) == ZeroWidthSpace) {
            i += ZeroWidthSpace.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string Format(std::string_view text) {
    // Must come before the marks are read: a zero-width space between two ideographs matched one
    // by one would separate the close mark from the next open mark and prevent the join.
    const std::string plain = WithoutZeroWidthSpaces(text);
    const std::string_view open = SnippetWindow::OpenMark;
    const std::string_view close = SnippetWindow::CloseMark;
    std::string html;
    html.reserve(plain.size() + 32);
    for (std::size_t i = 0; i < plain.size();) {
        const std::string_view rest = std::string_view(plain).substr(i);
        if (rest.starts_with(close)) {
            // A mark that ends where the next begins (ideographs matched one by one) becomes one mark.
            if (rest.substr(close.size()).starts_with(open)) {
                // Skipping both marks leaves the earlier tag open, so marked A directly followed
                // by marked B gives <mark>AB</mark>.
                i += close.size() + open.size();
                continue;
            }
            html += "</mark>";
            i += close.size();
            continue;
        }
        if (rest.starts_with(open)) {
            html += "<mark>";
            i += open.size();
            continue;
        }
        const char c = plain[i++];
        switch (c) {
        case '"':
            html += "&quot;";
            break;
        case '&':
            html += "&amp;";
            break;
        case '\'':
            html += "&#39;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '\t':
        case '\n':
        case '\r':
            html += c;
            break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative, count
            // as less than 0x20 and turn non-ASCII letters into blanks.
            html += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return html;
}

} // namespace Velmora::Search::SnippetHtml
