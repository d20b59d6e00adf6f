#pragma once

#include <string>
#include <string_view>

// Turns a snippet with match marks into the HTML that the hit shows.
namespace Velmora::Search::SnippetHtml {

/// Drops the zero-width spaces of index text, joins adjacent marks into one, escapes the text for HTML
/// and writes the marks as "<mark>" and "</mark>"; control characters but tab, line feed and carriage
/// return become blanks.
std::string Format(std::string_view text);

} // namespace Velmora::Search::SnippetHtml
