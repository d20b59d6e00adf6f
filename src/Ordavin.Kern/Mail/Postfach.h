#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Mail {

/// One mailbox as RFC 5322 writes it: a bare address, or a display name with the address in angle
/// brackets.
struct Postfach {
    /// The display name as written (quotes and comments kept), empty without one.
    std::string Name;
    /// The address (local part, "@", domain) without white space or comments.
    std::string Adresse;

    bool operator==(const Postfach&) const = default;

    /// The text read as exactly one mailbox, or none when it is no such text. Texts holding control
    /// characters (CR and LF among them) or ill-formed UTF-8 are never a mailbox.
    static std::optional<Postfach> Lesen(std::string_view text);

    /// The address with a domain outside ASCII written as IDNA ("xn--" labels), as every mail server
    /// and every header takes it; an ASCII domain and a domain literal stay as written. None when such
    /// a domain is no valid name.
    static std::optional<std::string> AsciiDomain(std::string_view adresse);

    /// Whether the part before the last "@" holds characters outside ASCII: such an address may only go
    /// to a server that offers SMTPUTF8.
    static bool LokalteilUtf8(std::string_view adresse);
};

} // namespace Ordavin::Kern::Mail
