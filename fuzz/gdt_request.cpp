// The practice system's GDT request file: reading fails only with GdtFehler, and whatever it reads in
// whichever character set is UTF-8 text, so nothing unreadable reaches the records or the screen.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Gdt/GdtLeser.h>
#include <array>

using namespace Ordavin::Kern::Gdt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        static constexpr std::array Sets{GdtZeichensatz::SiebenBit, GdtZeichensatz::Cp437,
                                         GdtZeichensatz::Iso88591, GdtZeichensatz::Iso885915,
                                         GdtZeichensatz::Utf8};
        const auto bytes = OrdavinFuzz::Text(data, size);
        for (const auto set : Sets) {
            try {
                const auto auftrag = GdtLeser::Lesen(bytes, set);
                OrdavinFuzz::Check(!auftrag.Patient.Nachname.empty(),
                                   "a request without surname was accepted");
                OrdavinFuzz::Check(OrdavinFuzz::AllTextIsUtf8(auftrag),
                                   "a request read into text that is no UTF-8");
            } catch (const GdtFehler&) {
                // the reader's one promised failure
            }
        }
    });
}
