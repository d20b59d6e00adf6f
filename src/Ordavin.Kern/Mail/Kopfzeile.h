#pragma once

#include "Postfach.h"

#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Mail {

/// Header lines of a mail message: texts from outside (names, subjects from GDT data) are written as
/// RFC 2047 encoded words where plain ASCII does not carry them, lines are folded, and neither CR nor
/// LF of a text ever reaches the message: every control character becomes a blank first.
class Kopfzeile {
public:
    Kopfzeile() = delete;

    /// The text as one header line may hold it: control characters (CR, LF, tab, …) as blanks,
    /// ill-formed UTF-8 as U+FFFD.
    static std::string Einzeilig(std::string_view text);

    /// "Name: text" for unstructured text (the subject), folded, ending in CR LF.
    static std::string Text(std::string_view name, std::string_view text);

    /// "Name: mailbox, mailbox" with each mailbox as display name and address, folded, ending in CR LF.
    /// Names outside plain ASCII are encoded; the addresses are mailboxes already read.
    static std::string Postfaecher(std::string_view name, const std::vector<Postfach>& postfaecher);

    /// The display name as an RFC 5322 phrase: atoms, a quoted string, or encoded words.
    static std::string Anzeigename(std::string_view name);
};

} // namespace Ordavin::Kern::Mail
