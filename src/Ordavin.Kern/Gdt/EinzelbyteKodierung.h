#pragma once

#include "GdtKodierung.h"

namespace Ordavin::Kern::Gdt {

/// An encoding of one byte per character from a table of our own: the derived class names the byte of
/// each character; encoding walks the text once for both the lenient and the strict form.
class EinzelbyteKodierung : public GdtKodierung {
public:
    std::string Kodieren(std::string_view text) const final;
    std::optional<std::string> KodierenStreng(std::string_view text) const final;

protected:
    /// The byte of a code point (negative for a broken UTF-8 sequence), or none when the set lacks it.
    virtual std::optional<char> Byte(std::int32_t zeichen) const = 0;
};

} // namespace Ordavin::Kern::Gdt
