#pragma once

#include "KAVIRON.Wiki.Client.Core/Search/WikiSearchDocumentContext.h"
#include "RegalDatei.h"

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/BookDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/ChangelogDto.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfManifest.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <Velmora.Search/SqliteConnection.h>
#include <Velmora.Search/SqliteTransaction.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// A target that must not be overwritten, or another failure of the file system around a shelf file.
class RegalIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes one new shelf release: the tables, book and article rows in one transaction, then the three
/// meta rows, and after the file is committed and closed its full-text index. A release is written once
/// and never overwritten. Used by one thread at a time.
class RegalWriter {
public:
    RegalWriter(const RegalWriter&) = delete;
    RegalWriter& operator=(const RegalWriter&) = delete;
    ~RegalWriter() { Dispose(); }

    /// Creates the file with its five empty tables and begins the transaction. Throws ArgumentError
    /// ("pfad") for a blank path, RegalIoError when a file is there already, SQLite's errors.
    static std::unique_ptr<RegalWriter> Erstellen(const std::string& pfad);

    /// Throws "Die Ausgabe ist schon abgeschlossen." once completed, SQLite's constraint error for an id
    /// that is there already.
    void SchreibeBuch(const Contracts::Dto::BookDto& buch, std::int32_t position);
    void SchreibeArtikel(const Contracts::Dto::ArticleDto& artikel);
    /// Writes the meta rows (the manifest without file name, size and digest), commits, closes, and then
    /// builds the index. A stop before the index leaves the committed file without one; a failure
    /// while indexing rolls the index back and passes, the shelf rows stay committed.
    void Abschliessen(const Contracts::Regale::ShelfManifest& manifest,
                      const Contracts::Settings::WikiCatalog& katalog,
                      const Contracts::Dto::ChangelogDto& aenderungen,
                      const Search::WikiSearchDocumentContext& suchkontext, std::stop_token stop = {});

    /// Closes the connection without committing anything further.
    void Schliessen();
    /// Rolls back an open transaction, then closes. Repeatable.
    void Dispose();

private:
    explicit RegalWriter(std::string pfad) : pfad_(std::move(pfad)) {}

    void Einfuegen(std::string_view anweisung, const std::vector<RegalDatei::Wert>& werte);
    void SchreibeIndex(const Search::WikiSearchDocumentContext& suchkontext, const std::stop_token& stop);

    std::string pfad_;
    Velmora::Search::SqliteConnection verbindung_;
    std::optional<Velmora::Search::SqliteTransaction> transaktion_;
    std::vector<Contracts::Dto::ArticleDto> artikel_;
    std::vector<Contracts::Dto::BookDto> buecher_;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
