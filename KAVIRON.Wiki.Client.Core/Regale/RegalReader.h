#pragma once

#include "RegalDatei.h"
#include "RegalKoepfe.h"

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/BookDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/ChangelogDto.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfManifest.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <Velmora.Search/SearchEngine.h>
#include <Velmora.Search/SqliteConnection.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// One shelf file opened read-only. Opening checks that the file is a shelf release this client reads
/// before any of its content is used; a file from outside that is anything else is refused with a
/// RegalException. Queries take the reader's lock, so one runs at a time on its connection; the meta
/// records stay readable after Dispose.
class RegalReader {
public:
    RegalReader(const RegalReader&) = delete;
    RegalReader& operator=(const RegalReader&) = delete;
    ~RegalReader() { Dispose(); }

    /// Opens and checks the file. Throws RegalException with the German message of what is wrong.
    static std::unique_ptr<RegalReader> Oeffnen(const std::string& pfad);
    /// SHA-256 of the whole file as 64 lower-case hexadecimal digits.
    static std::string Sha256(const std::string& pfad);

    const std::string& Pfad() const { return pfad_; }
    const Contracts::Regale::ShelfManifest& Manifest() const { return manifest_; }
    const Contracts::Settings::WikiCatalog& Katalog() const { return katalog_; }
    /// An empty change list when the file has none.
    const Contracts::Dto::ChangelogDto& Aenderungen() const { return aenderungen_; }

    /// All books, by position and then id.
    std::vector<Contracts::Dto::BookDto> Buecher() const;
    std::optional<Contracts::Dto::ArticleDto> Artikel(std::int64_t dokumentId) const;
    std::int32_t ArtikelAnzahl() const;
    /// The heads of all articles, by ascending DokumentId.
    std::vector<RegalArtikelKopf> ArtikelKoepfe() const;
    /// The name references, by ascending DokumentId.
    std::vector<RegalNamenKopf> VerweisNamen() const;
    /// Whether the table (one of the shelf's own) has the column.
    bool HatSpalte(std::string_view tabelle, std::string_view spalte) const;
    /// A new search engine over the file's full-text index, on its own connection; the caller owns it.
    std::shared_ptr<Velmora::Search::SearchEngine> Suche() const;

    /// Closes the connection; waits for a running query. Repeatable.
    void Dispose();

private:
    using Zeile = Velmora::Search::SqliteStatement;

    RegalReader(std::string pfad, Velmora::Search::SqliteConnection verbindung,
                Contracts::Regale::ShelfManifest manifest)
        : pfad_(std::move(pfad)), verbindung_(std::move(verbindung)), manifest_(std::move(manifest)) {}

    /// Runs the statement under the lock and maps each row; the list is complete when it returns.
    template <typename T>
    std::vector<T> Lesen(std::string_view anweisung, const std::function<T(const Zeile&)>& abbildung,
                         const std::vector<RegalDatei::Wert>& werte = {}) const;

    std::string pfad_;
    mutable std::mutex sperre_;
    Velmora::Search::SqliteConnection verbindung_;
    Contracts::Regale::ShelfManifest manifest_;
    Contracts::Settings::WikiCatalog katalog_;
    Contracts::Dto::ChangelogDto aenderungen_;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
