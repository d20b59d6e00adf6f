#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Rtf {

/// Turns a text that may be written in RTF into plain text with line feeds: the visible characters,
/// paragraph and line breaks, tabs, a few typographic symbols and list bullets. Formatting, pictures,
/// field instructions and document metadata are dropped. Sorvenic stored the ingredients of its
/// prescriptions this way.
class RtfText {
public:
    /// Plain text whose lines are separated by one line feed, without a trailing one. Never throws for
    /// content: when the reader fails, a rough pattern-based strip takes over. Plain text passes with
    /// its line endings unified.
    static std::string Umwandeln(const std::optional<std::string>& text);
    static std::string Umwandeln(std::string_view text);
    static std::string Umwandeln(const std::string& text) { return Umwandeln(std::string_view(text)); }
    static std::string Umwandeln(const char* text) { return Umwandeln(std::string_view(text)); }

    /// The final clean-up of every result: a CR or NEL as a line end, no control characters but line
    /// feeds and tabs, no-break spaces as blanks, line ends without blanks and tabs, no empty lines at
    /// the start or the end, never two empty lines in a row.
    static std::string Aufraeumen(std::string_view text);

    /// The strip used when the reader fails: "par" and "pard" become line feeds, every other control
    /// word and every brace goes.
    static std::string Notbehelf(std::string_view text);

private:
    class Leser;
};

} // namespace Ordavin::Kern::Rtf
