// Shelf files as the library installs them: opening fails only with RegalException, and on a file that
// opens, every question the library asks of it (books, article heads, articles, name references)
// answers or fails with RegalException. The corpus gets a small valid shelf made from the project's
// fixtures, so that the mutations start from a real file.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalWriter.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace KAVIRON::Wiki;
using Client::Core::Regale::RegalException;
using Client::Core::Regale::RegalReader;

namespace {

template <typename T> T Fixture(Contracts::JsonDocumentType<T> typ, const char* name) {
    std::ifstream ein(fs::path(ORDAVIN_TESTDATEN) / "contracts" / name, std::ios::binary);
    std::ostringstream text;
    text << ein.rdbuf();
    return *Contracts::ContractsJsonContext::Read(typ, text.str());
}

void Beispielregal(const fs::path& datei) {
    using Context = Contracts::ContractsJsonContext;
    const auto writer = Client::Core::Regale::RegalWriter::Erstellen(datei.string());
    writer->SchreibeBuch(Fixture(Context::BookDto(), "book.json"), 0);
    writer->SchreibeArtikel(Fixture(Context::ArticleDto(), "article.json"));
    const auto katalog = Fixture(Context::WikiCatalog(), "catalog.json");
    const Client::Core::Search::WikiSearchDocumentContext kontext(katalog);
    writer->Abschliessen(Fixture(Context::ShelfManifest(), "shelf-manifest.json"), katalog,
                         Fixture(Context::ChangelogDto(), "changelog.json"), kontext);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Every folder named on the command line is a corpus: each gets the example shelf once.
    for (int i = 1; i < *argc; ++i) {
        const fs::path ordner = (*argv)[i];
        std::error_code fehler;
        if ((*argv)[i][0] == '-' || !fs::is_directory(ordner, fehler) || fs::exists(ordner / "seed-beispiel.regal"))
            continue;
        try {
            Beispielregal(ordner / "seed-beispiel.regal");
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
        }
        regal->Dispose();
    });
}
