#pragma once

#include "GdtKodierung.h"

namespace Ordavin::Kern::Gdt {

/// DIN 66003, the German 7-bit reference version of ISO 646: eight ASCII code points carry § Ä Ö Ü ä ö ü ß.
/// One character per byte in both directions.
class Din66003Kodierung final : public GdtKodierung {
public:
    static const Din66003Kodierung& Instanz();

    std::string_view Name() const override { return "din_66003"; }
    std::string_view Anzeigename() const { return "DIN 66003 (7 Bit, deutsch)"; }
    std::string Kodieren(std::string_view text) const override;
    std::string Dekodieren(std::string_view bytes) const override;
    std::optional<std::string> KodierenStreng(std::string_view text) const override;
};

} // namespace Ordavin::Kern::Gdt
