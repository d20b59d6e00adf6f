// The elevated part for the starter's tests, started by the tests' own elevation in place of the real
// program through pkexec: it runs the real elevated entry, but on the temporary places of the test and
// with commands that are only written down, so that nothing it does changes the machine.
//   ORDAVIN_PROBE_ART      "entfernen" (default): the real run on the places with a recorder;
//                          "ergebnis": a successful set-up result naming the server below;
//                          "still": ends with 0 and writes no result
//   ORDAVIN_PROBE_WURZEL   the temporary root of the places
//   ORDAVIN_PROBE_SERVER, ORDAVIN_PROBE_PORT, ORDAVIN_PROBE_BENUTZER, ORDAVIN_PROBE_KENNWORT
#include "Ordavin/DatenbankrechnerStarter.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace Db = Ordavin::Kern::Datenbankrechner;

std::string Umgebung(const char* name, const std::string& sonst = "") {
    const char* wert = std::getenv(name);
    return wert ? wert : sonst;
}

// Writes each command as one line into "befehle.txt" under the root; answers success.
class Schreiber : public Db::ISystembefehle {
public:
    explicit Schreiber(std::filesystem::path datei) : datei_(std::move(datei)) {}
    Db::Befehlsergebnis Ausfuehren(std::string_view programm,
                                   const std::vector<std::string>& argumente) override {
        std::ofstream aus(datei_, std::ios::app);
        aus << programm;
        for (const auto& a : argumente)
            aus << ' ' << a;
        aus << '\n';
        return {};
    }

private:
    std::filesystem::path datei_;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> argumente(argv + 1, argv + argc);
    // A removal's job comes with the first argument that picked its prompt in front.
    if (argumente.size() == 3 && argumente[1] == "--datenbankrechner")
        argumente.erase(argumente.begin());
    if (argumente.size() != 2 || argumente[0] != "--datenbankrechner")
        return 3;
    const auto art = Umgebung("ORDAVIN_PROBE_ART", "entfernen");
    if (art == "still")
        return 0;
    const std::filesystem::path wurzel = Umgebung("ORDAVIN_PROBE_WURZEL");
    Schreiber befehle(wurzel / "befehle.txt");
    return Ordavin::DatenbankrechnerStarter::AlsAdministratorAusfuehren(
        argumente[1], [&](const Db::DatenbankrechnerAuftrag& auftrag) {
            if (art == "ergebnis") {
                Db::DatenbankrechnerErgebnis ergebnis;
                ergebnis.Ok = true;
                ergebnis.Schritte = {{"Ordner anlegen", true, std::nullopt}};
                ergebnis.Rechner = Umgebung("ORDAVIN_PROBE_SERVER");
                ergebnis.Port = std::stoi(Umgebung("ORDAVIN_PROBE_PORT", "0"));
                ergebnis.Benutzer = Umgebung("ORDAVIN_PROBE_BENUTZER");
                ergebnis.Kennwort = Umgebung("ORDAVIN_PROBE_KENNWORT");
                ergebnis.Sicherungsordner = (wurzel / "Ordavin-Datenbank" / "Sicherung").string();
                return ergebnis;
            }
            Db::Einrichtungsteile teile;
            teile.Orte = Db::DatenbankrechnerOrte{(wurzel / "Ordavin-Datenbank").string()};
            teile.System = {wurzel / "Systemd", wurzel / "schutz" / "rechner.schluessel"};
            teile.Befehle = &befehle;
            teile.IstAdministrator = [] { return true; };
            teile.Netzkarten = [] { return std::vector<Db::DatenbankrechnerLage::Netzkarte>{}; };
            teile.Dienstkonto = [] { return std::optional<std::uint32_t>(); };
            teile.Installationswurzel = wurzel;
            Db::DatenbankrechnerEinrichtung einrichtung(teile);
            return einrichtung.Ausfuehren(auftrag, wurzel / "ordavin");
        });
}
