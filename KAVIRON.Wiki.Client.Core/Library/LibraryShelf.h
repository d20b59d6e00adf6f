#pragma once

#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfFile.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchPrefixTable.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <Velmora.Search/SearchEngine.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Library {

/// One open shelf release. Its heads and books are read once when it is opened; full articles are
/// read from its reader when asked for. It owns the reader and closes it with Dispose.
class LibraryShelf {
public:
    /// Reads the books, article heads and name entries of the open reader; a reader whose name entries
    /// cannot be read fails here.
    LibraryShelf(Regale::ShelfFile file, std::unique_ptr<Regale::RegalReader> reader);
    LibraryShelf(const LibraryShelf&) = delete;
    LibraryShelf& operator=(const LibraryShelf&) = delete;
    ~LibraryShelf() { Dispose(); }

    const Regale::ShelfFile& File() const { return file_; }
    const Contracts::Regale::ShelfManifest& Manifest() const { return reader_->Manifest(); }
    const Contracts::Settings::WikiCatalog& Catalog() const { return reader_->Katalog(); }
    const Contracts::Dto::ChangelogDto& Changelog() const { return reader_->Aenderungen(); }
    const std::vector<Contracts::Dto::BookDto>& Books() const { return books_; }
    const std::vector<Regale::RegalArtikelKopf>& ArticleHeads() const { return articleHeads_; }
    const std::vector<Regale::RegalNamenKopf>& NameHeads() const { return nameHeads_; }
    const Regale::RegalReader& Reader() const { return *reader_; }

    /// The release's full-text search engine, opened on first use.
    std::shared_ptr<Velmora::Search::SearchEngine> Search() const;

    /// Where the release's prefix table appears. The first call reads it from beside the shelf file,
    /// or makes it there, in the background; until then searches ask the index itself.
    std::shared_ptr<const Search::WikiSearchPrefixSlot> Prefixes() const;
    /// Reads the prefix table from beside the shelf file on this thread when one that belongs to it is
    /// there, without making one; true when the release has its table now. Throws when the engine cannot
    /// be opened, and OperationCanceled.
    bool ReadPrefixes(std::stop_token stop = {}) const;
    /// The prefix table, read or made on this thread when the background has not done it yet. For
    /// callers that want the table ready before they search; throws when the engine cannot be opened.
    std::shared_ptr<const Search::WikiSearchPrefixTable> WaitForPrefixes(std::stop_token stop = {}) const;

    /// The name to show: the manifest's name in the language (through the catalog when one is given),
    /// or the shelf code when that is empty.
    std::string Name(std::optional<std::string_view> language,
                     const Contracts::Settings::WikiCatalog* catalog) const;

    /// Closes the search engine (when it was opened) and the reader; only the first call acts.
    void Dispose();
    /// True once the first Dispose has closed the engine and the reader.
    bool IsDisposed() const { return closed_.load(); }

private:
    Regale::ShelfFile file_;
    std::unique_ptr<Regale::RegalReader> reader_;
    std::vector<Contracts::Dto::BookDto> books_;
    std::vector<Regale::RegalArtikelKopf> articleHeads_;
    std::vector<Regale::RegalNamenKopf> nameHeads_;
    mutable std::mutex searchLock_;
    mutable std::shared_ptr<Velmora::Search::SearchEngine> search_;
    const std::shared_ptr<Search::WikiSearchPrefixSlot> prefixes_ =
        std::make_shared<Search::WikiSearchPrefixSlot>();
    mutable std::mutex prefixesLock_;
    mutable std::jthread prefixesBuilder_;
    std::atomic<bool> disposed_{false};
    std::atomic<bool> closed_{false};
};

} // namespace KAVIRON::Wiki::Client::Core::Library
