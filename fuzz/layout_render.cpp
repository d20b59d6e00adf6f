// The page-layout engine and renderer with a layout script from outside as the header, footer or
// background of a prescription (the first byte chooses the area, the paper and the orientation): the
// pages are drawn to PDF and to pictures in memory, and fail only with DruckFehler.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <QGuiApplication>

using namespace Ordavin::Kern;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Drawing needs the font database of a Gui application; no display is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication anwendung(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        const auto wahl = data[0];
        const std::string skript(OrdavinFuzz::Text(data + 1, size - 1));
        Modell::Drucklayout layout;
        layout.Name = "Fuzz";
        layout.Format = static_cast<Modell::Papierformat>(wahl % 3);
        layout.Querformat = (wahl & 0x10) != 0;
        switch ((wahl >> 2) % 3) {
        case 0:
            layout.Kopf = skript;
            break;
        case 1:
            layout.Fuss = skript;
            break;
        default:
            layout.Hintergrund = skript;
        }
        Druck::Druckvorlage vorlage;
        vorlage.Layout = layout;
        Modell::Rezept rezept;
        rezept.Datum = std::chrono::year{2026} / 12 / 17;
        Modell::Position position;
        position.Name = "Ren Shen";
        position.Menge = Velmora::Core::Dezimal(9);
        position.Einheit = "g";
        rezept.Positionen = {position};
        Modell::Behandler behandler;
        behandler.Name = "Dr. Li";
        try {
            const Druck::RezeptDokument dokument(rezept, behandler, vorlage);
            const auto seiten = dokument.Dokument();
            OrdavinFuzz::Check(!seiten.Pdf().isEmpty(), "an empty PDF");
            OrdavinFuzz::Check(!seiten.Bilder(12).empty(), "no page pictures");
        } catch (const Druck::DruckFehler&) {
        }
    });
}
