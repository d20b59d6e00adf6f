#pragma once

#include "GdtZeichensatz.h"

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Gdt {

/// A text encoding of GDT files: UTF-8 text in, bytes out, and back.
class GdtKodierung {
public:
    virtual ~GdtKodierung() = default;

    virtual std::string_view Name() const = 0;
    /// Bytes of the text; a character the set lacks becomes "?".
    virtual std::string Kodieren(std::string_view text) const = 0;
    /// The bytes' text. Never fails: every byte maps to a character (or U+FFFD in UTF-8).
    virtual std::string Dekodieren(std::string_view bytes) const = 0;
    /// The bytes of the text, or none when the set lacks any of its characters.
    virtual std::optional<std::string> KodierenStreng(std::string_view text) const = 0;

    /// The longest prefix of the bytes of at most `max` bytes that ends on a whole character.
    virtual std::string_view Kuerzen(std::string_view bytes, std::size_t max) const {
        return bytes.substr(0, max);
    }

    /// Encoding and decoding again gives exactly the text.
    virtual bool Darstellbar(std::string_view text) const;
};

/// The encodings of the five GDT character sets.
class GdtKodierungen {
public:
    /// The encoding of a set; a value outside the enumeration gives code page 437.
    static const GdtKodierung& Kodierung(GdtZeichensatz zeichensatz);
    /// What field 9206 carries for the set: "1", "2", "3" (both ISO sets); none for UTF-8.
    static std::optional<std::string> Feld9206(GdtZeichensatz zeichensatz);
};

} // namespace Ordavin::Kern::Gdt
