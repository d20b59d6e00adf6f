#pragma once

#include "EinzelbyteKodierung.h"

namespace Ordavin::Kern::Gdt {

/// DIN 66003, the German 7-bit reference version of ISO 646: eight ASCII code points carry § Ä Ö Ü ä ö ü ß.
/// One character per byte in both directions.
class Din66003Kodierung final : public EinzelbyteKodierung {
public:
    static const Din66003Kodierung& Instanz();

    std::string_view Name() const override { return "din_66003"; }
    std::string_view Anzeigename() const { return "DIN 66003 (7 Bit, deutsch)"; }
    std::string Dekodieren(std::string_view bytes) const override;

protected:
    std::optional<char> Byte(std::int32_t zeichen) const override;
};

} // namespace Ordavin::Kern::Gdt
