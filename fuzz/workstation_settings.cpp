// The workstation settings file "arbeitsplatz.json": reading fails only with JsonFormFehler, and what it
// reads writes, reads back equal and writes the same bytes again.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Einstellungen/ArbeitsplatzJson.h>

using namespace Ordavin::Kern::Einstellungen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        ArbeitsplatzEinstellungen einstellungen;
        try {
            einstellungen = ArbeitsplatzJson::Lesen(OrdavinFuzz::Text(data, size));
        } catch (const JsonFormFehler&) {
            return;
        }
        const auto text = ArbeitsplatzJson::Schreiben(einstellungen);
        ArbeitsplatzEinstellungen wieder;
        try {
            wieder = ArbeitsplatzJson::Lesen(text);
        } catch (const JsonFormFehler& fehler) {
            OrdavinFuzz::Finding("written settings do not read: " + std::string(fehler.what()));
        }
        OrdavinFuzz::Check(wieder == einstellungen, "read, written and read again differs");
        OrdavinFuzz::Check(ArbeitsplatzJson::Schreiben(wieder) == text, "writing again gives other bytes");
    });
}
