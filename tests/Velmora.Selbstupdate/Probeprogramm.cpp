// A program that uses the self-update as a real one does, for the end-to-end tests. It reads its
// data folder from PROBE_DATEN and notes each start in "starts.txt" there:
//   "<installed version> <mode> <start status>"
// and each clean end in "enden.txt".
// Modes: none (start, clean end), "pruefen" (check, download and apply at once), "absturz" (start, then
// end without a clean end, as a crash would).

#include <Velmora.Core/Record.h>
#include <Velmora.Selbstupdate/Ausnahmetext.h>
#include <Velmora.Selbstupdate/Paket/StartupBuilder.h>
#include <Velmora.Selbstupdate/Selbstaktualisierung.h>
#include <Velmora.Selbstupdate/UpdateDienst.h>
#include <Velmora.Selbstupdate/UpdateSchluessel.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Velmora::Selbstupdate;

std::string Daten() {
    const char* ordner = std::getenv("PROBE_DATEN");
    return ordner ? ordner : ".";
}

void Notiere(const std::string& datei, const std::string& zeile) {
    std::ofstream aus(Daten() + "/" + datei, std::ios::app);
    aus << zeile << '\n';
}

void Protokolliere(ProtokollEbene ebene, std::string_view text, std::exception_ptr ausnahme) {
    Notiere("probe.log", Velmora::Core::EnumName(ebene) + " " + std::string(text) +
                             (ausnahme ? " - " + AusnahmeText(ausnahme) : std::string()));
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> argumente(argv + 1, argv + argc);
    Paket::StartupBuilder builder;
    Selbstaktualisierung::Konfigurieren(builder, argumente, Protokolliere);
    builder.OnAfterUpdate([](const Paket::SemanticVersion& version) {
        Notiere("hooks.txt", "nach-update " + version.ToString());
    });
    if (const auto code = builder.Run())
        return *code;

    UpdateOptionen optionen;
    optionen.PackId = "Probe";
    optionen.Produktname = "Probe";
    optionen.FeedBasis = "https://updates.invalid/probe/";
    optionen.Datenordner = Daten();
    optionen.Schluessel = UpdateSchluessel::Liste();
    if (Selbstaktualisierung::WartendesUpdateEinspielen(optionen))
        return 0;

    const std::string modus = argumente.empty() ? "-" : argumente[0];
    const auto manager = Selbstaktualisierung::Manager();
    const auto version = manager ? manager->CurrentVersion() : std::nullopt;
    const auto startstatus = Selbstaktualisierung::Startstatus();
    Notiere("starts.txt", (version ? version->ToString() : std::string("?")) + " " + modus + " " +
                              (startstatus ? Velmora::Core::EnumName(startstatus->Art) : std::string("-")));
    if (modus == "absturz")
        return 3;
    if (modus == "pruefen") {
        UpdateDienst dienst;
        dienst.Pruefen(true, {});
        Notiere("status.txt", Velmora::Core::EnumName(dienst.Status().Art) + " " + dienst.Status().Text);
        dienst.JetztEinspielen();
        // Ends the process when the update was handed to the updater.
        dienst.EinspielenWennErlaubt({});
        Notiere("status.txt", Velmora::Core::EnumName(dienst.Status().Art) + " " + dienst.Status().Text);
    }
    Selbstaktualisierung::SauberBeendet();
    Notiere("enden.txt", version ? version->ToString() : std::string("?"));
    return 0;
}
