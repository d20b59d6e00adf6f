// The program's command line (the arguments are NUL-separated in the input): reading never fails, the
// files it names belong to the start kind that uses them, and its hints are UTF-8 text.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Befehlszeile/Aufruf.h>
#include <Velmora.Core/Text.h>

using namespace Ordavin::Kern::Befehlszeile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        // The first byte says whether "/" starts options, as on the system the program came from.
        const auto argumente = OrdavinFuzz::Parts(OrdavinFuzz::Text(data + 1, size - 1));
        const auto unveraendert = [](std::string_view pfad) { return std::string(pfad); };
        const auto aufruf = Aufruf::Lesen(argumente, (data[0] & 1) != 0, unveraendert);
        const bool dokument = aufruf.Startart == Startart::Dokument;
        OrdavinFuzz::Check(dokument || (aufruf.Art == nullptr && !aufruf.GdtDatei),
                           "a document file without a document start");
        OrdavinFuzz::Check(aufruf.Startart == Startart::Selbsttest || !aufruf.Ergebnisdatei,
                           "a self-test report without a self-test start");
        OrdavinFuzz::Check(aufruf.Startart == Startart::Datenbankrechner || !aufruf.Auftragsdatei,
                           "a job file without a database-machine start");
        for (const auto& hinweis : aufruf.Hinweise)
            OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(hinweis), "a hint is no UTF-8 text");
    });
}
