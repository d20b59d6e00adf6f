// Puts a small generated shelf into the library of a data folder that has none yet, so that a program
// started for development finds something to search and prescribe. A library that holds a shelf is
// left as it is.
//
//   beispielregal <data folder of the library>
#include "RegalGenerator.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <Velmora.Core/Dezimal.h>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>

namespace {

/// The single herbs get the doses a practice's shelf gives them, per dosage form, so that a herb taken
/// into a prescription comes with its amount and unit (drops in millilitres).
void EinzeldosenGeben(TestRegale::Inhalt& inhalt) {
    using namespace KAVIRON::Wiki::Contracts::Dto;
    struct Dosen {
        std::int64_t id;
        const char* roh;
        const char* granulat;
        const char* tropfen;
    };
    const Dosen dosen[] = {{TestRegale::Ids::RenShen, "9", "1.5", "2"},
                           {TestRegale::Ids::GanCao, "6", "1", "2"},
                           {TestRegale::Ids::DangGui, "9", "1.5", "2"},
                           {TestRegale::Ids::HuangQi, "15", "2.5", "3"},
                           {TestRegale::Ids::BaiZhu, "9", "1.5", "2"}};
    for (auto& artikel : inhalt.Artikel) {
        for (const auto& dosis : dosen) {
            if (artikel.DokumentId != dosis.id || artikel.Recipe)
                continue;
            RecipeDto rezept;
            for (const auto& [form, menge, einheit] :
                 {std::tuple{"Rohdroge", dosis.roh, "g"}, std::tuple{"Granulat", dosis.granulat, "g"},
                  std::tuple{"Tropfen", dosis.tropfen, "ml"}}) {
                IngredientDto zutat;
                zutat.Substance = artikel.Title;
                zutat.DokumentId = artikel.DokumentId;
                zutat.Amount = Velmora::Core::Dezimal::Parse(menge);
                zutat.Unit = einheit;
                RecipeVariantDto variante;
                variante.Unit = form;
                variante.Ingredients.emplace_back(std::move(zutat));
                rezept.Variants.emplace_back(std::move(variante));
            }
            artikel.Recipe = std::move(rezept);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: beispielregal <Datenordner der Bibliothek>\n";
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path bau;
    try {
        KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions optionen;
        optionen.RootDirectory = argv[1];
        KAVIRON::Wiki::Client::Core::Regale::ShelfStore regale(optionen);
        if (!regale.GetInstalled().empty())
            return 0;

        std::string muster = (fs::temp_directory_path() / "beispielregal-XXXXXX").string();
        if (!::mkdtemp(muster.data()))
            throw std::runtime_error("kein temporärer Ordner");
        bau = muster;
        TestRegale::Optionen art;
        art.Code = "beispiel";
        art.ZusatzArtikel = 20;
        auto inhalt = TestRegale::Erzeugen(art);
        EinzeldosenGeben(inhalt);
        inhalt.Manifest.Name = "Beispielregal";
        const auto datei = bau / "beispiel-1.regal";
        TestRegale::Schreiben(inhalt, datei.string());
        regale.InstallLocalFile(datei);
        fs::remove_all(bau);
        std::cout << "Beispielregal eingespielt in " << optionen.ShelvesFolder() << "\n";
        return 0;
    } catch (const std::exception& fehler) {
        std::error_code ignoriert;
        if (!bau.empty())
            fs::remove_all(bau, ignoriert);
        std::cerr << "Das Beispielregal ließ sich nicht einspielen: " << fehler.what() << "\n";
        return 1;
    }
}
