/*
 * Builds a shelf file by reading JSON fixtures into contract objects and passing them to the shelf
 * writer, book and article first and the closing parts last.
 */
#pragma once

#include <KAVIRON.Wiki.Client.Core/Regale/RegalWriter.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchDocumentContext.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <filesystem>
#include <fstream>
#include <sstream>

// A small valid shelf made from the project's fixtures in tests/data (ORDAVIN_TESTDATEN): a real file
// for the harnesses of the shelf's readers to start from.
namespace OrdavinFuzz {

// The file is read whole and parsed as the type that typ stands for. The result is dereferenced at
// once, so each fixture has to parse to a value.
template <typename T> T Fixture(KAVIRON::Wiki::Contracts::JsonDocumentType<T> typ, const char* name) {
    std::ifstream ein(std::filesystem::path(ORDAVIN_TESTDATEN) / "contracts" / name, std::ios::binary);
    std::ostringstream text;
    text << ein.rdbuf();
    return *KAVIRON::Wiki::Contracts::ContractsJsonContext::Read(typ, text.str());
}

inline void ExampleShelf(const std::filesystem::path& datei) {
    using Context = KAVIRON::Wiki::Contracts::ContractsJsonContext;
    using namespace KAVIRON::Wiki::Client::Core;
    const auto writer = Regale::RegalWriter::Erstellen(datei.string());
    writer->SchreibeBuch(Fixture(Context::BookDto(), "book.json"), 0);
    writer->SchreibeArtikel(Fixture(Context::ArticleDto(), "article.json"));
    const auto katalog = Fixture(Context::WikiCatalog(), "catalog.json");
    // Built from the same catalog that Abschliessen receives, so both describe one set of
    // contents.
    const Search::WikiSearchDocumentContext kontext(katalog);
    writer->Abschliessen(Fixture(Context::ShelfManifest(), "shelf-manifest.json"), katalog,
                         Fixture(Context::ChangelogDto(), "changelog.json"), kontext);
}

} // namespace OrdavinFuzz
