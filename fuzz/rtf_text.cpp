// RTF and plain text of the predecessor's prescriptions, favourites and notes: converting never throws,
// and the result is valid UTF-8 with no control character but line feeds and tabs, no CR, and no line
// feed at its end.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Rtf/RtfText.h>
#include <Velmora.Core/Text.h>

using Ordavin::Kern::Rtf::RtfText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        const auto text = RtfText::Umwandeln(OrdavinFuzz::Text(data, size));
        OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(text), "the text is no UTF-8");
        OrdavinFuzz::Check(!text.ends_with('\n'), "the text ends in a line feed");
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const bool c0 = (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
            const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            OrdavinFuzz::Check(!c0 && !c1, "a control character at byte " + std::to_string(i));
        }
    });
}
