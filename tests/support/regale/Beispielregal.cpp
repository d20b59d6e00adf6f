// Puts a small generated shelf into the library of a data folder that has none yet, so that a program
// started for development finds something to search and prescribe. A library that holds a shelf is
// left as it is.
//
//   beispielregal <data folder of the library>
#include "RegalGenerator.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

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
        TestRegale::EinzeldosenGeben(inhalt);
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
