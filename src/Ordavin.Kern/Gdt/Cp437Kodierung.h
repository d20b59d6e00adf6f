#pragma once

#include "EinzelbyteKodierung.h"

namespace Ordavin::Kern::Gdt {

/// Code page 437, the DOS character set, by the standard table: every byte below 0x80 stands for
/// itself, and 0xE6 is the micro sign U+00B5 in both directions (doses such as "500 µg"). Greek small
/// mu, which no other place of the set can carry, is written as 0xE6 too.
class Cp437Kodierung final : public EinzelbyteKodierung {
public:
    static const Cp437Kodierung& Instanz();

    std::string_view Name() const override { return "ibm437"; }
    std::string Dekodieren(std::string_view bytes) const override;
    /// Every character with a byte counts, Greek mu included, although it reads back as the micro sign.
    bool Darstellbar(std::string_view text) const override;

protected:
    std::optional<char> Byte(std::int32_t zeichen) const override;
};

} // namespace Ordavin::Kern::Gdt
