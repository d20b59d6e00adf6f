// Shelf files as the library installs them: opening fails only with RegalException, and on a file that
// opens, every question the library asks of it (books, article heads, articles, name references)
// answers or fails with the error of what it read: a RegalException, SQLite's error for a damaged page
// or statement, or the JSON readers' error for a damaged entry (opening checks the file's layout and
// meta records, not every row; the library takes a shelf whose questions fail as damaged). The corpus gets a
// small valid shelf made from the project's fixtures, so that the mutations start from a real file.
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzShelf.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonError.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Search/SqliteError.h>
#include <fstream>

namespace fs = std::filesystem;
using KAVIRON::Wiki::Client::Core::Regale::RegalException;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Every folder named on the command line is a corpus: each gets the example shelf once.
    for (int i = 1; i < *argc; ++i) {
        const fs::path ordner = (*argv)[i];
        std::error_code fehler;
        if ((*argv)[i][0] == '-' || !fs::is_directory(ordner, fehler) ||
            fs::exists(ordner / "seed-beispiel.regal"))
            continue;
        try {
            OrdavinFuzz::ExampleShelf(ordner / "seed-beispiel.regal");
        } catch (const std::exception& f) {
            std::fprintf(stderr, "no example shelf: %s\n", f.what());
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        static OrdavinFuzz::Folder folder;
        const auto datei = folder.Path() / "regal.regal";
        {
            std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
            aus.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        std::unique_ptr<RegalReader> regal;
        try {
            regal = RegalReader::Oeffnen(datei.string());
        } catch (const RegalException&) {
            return;
        }
        try {
            regal->Buecher();
            regal->ArtikelAnzahl();
            for (const auto& kopf : regal->ArtikelKoepfe())
                regal->Artikel(kopf.DokumentId);
            regal->VerweisNamen();
        } catch (const RegalException&) {
        } catch (const Velmora::Search::SqliteError&) {
        } catch (const KAVIRON::Wiki::Contracts::ContractsJsonError&) {
        } catch (const Velmora::Core::JsonReadError&) {
        }
        regal->Dispose();
    });
}
