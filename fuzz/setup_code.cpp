// The setup code a workstation hands to the next, and the JSON inside it: reading fails only with the
// reader's own error, and what it reads writes, reads back equal and writes the same text again.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <Ordavin.Kern/Einstellungen/EinrichtungscodeJson.h>

using namespace Ordavin::Kern::Einstellungen;

namespace {

void Code(std::string_view text) {
    Einrichtungscode code;
    try {
        code = Einrichtungscode::Lesen(text);
    } catch (const EinrichtungscodeFehler&) {
        return;
    }
    const auto written = code.AlsText();
    Einrichtungscode again;
    try {
        again = Einrichtungscode::Lesen(written);
    } catch (const EinrichtungscodeFehler& fehler) {
        OrdavinFuzz::Finding("a written setup code does not read: " + std::string(fehler.what()));
    }
    OrdavinFuzz::Check(again == code, "setup code read, written and read again differs");
    OrdavinFuzz::Check(again.AlsText() == written, "setup code written again differs");
}

void Json(std::string_view text) {
    std::optional<Einrichtungscode> code;
    try {
        code = EinrichtungscodeJson::Lesen(text);
    } catch (const JsonFormFehler&) {
        return;
    }
    if (!code)
        return;
    const auto written = EinrichtungscodeJson::Schreiben(*code);
    std::optional<Einrichtungscode> again;
    try {
        again = EinrichtungscodeJson::Lesen(written);
    } catch (const JsonFormFehler& fehler) {
        OrdavinFuzz::Finding("written setup JSON does not read: " + std::string(fehler.what()));
    }
    OrdavinFuzz::Check(again == code, "setup JSON read, written and read again differs");
    // The code itself carries the JSON: whatever the JSON holds survives the whole code.
    Code(code->AlsText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        // The first byte chooses between the whole code and the JSON inside it.
        const auto text = OrdavinFuzz::Text(data + 1, size - 1);
        if (data[0] % 2 == 0)
            Code(text);
        else
            Json(text);
    });
}
