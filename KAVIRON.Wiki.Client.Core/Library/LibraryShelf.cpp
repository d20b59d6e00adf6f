#include "LibraryShelf.h"

#include <KAVIRON.Wiki.Contracts/Translations/LocalizedText.h>
#include <Velmora.Core/BackgroundPriority.h>
#include <Velmora.Core/Cancellation.h>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace KAVIRON::Wiki::Client::Core::Library {

LibraryShelf::LibraryShelf(Regale::ShelfFile file, std::unique_ptr<Regale::RegalReader> reader)
    : file_(std::move(file)), reader_(std::move(reader)), books_(reader_->Buecher()),
      articleHeads_(reader_->ArtikelKoepfe()), nameHeads_(reader_->VerweisNamen()) {}

std::shared_ptr<Velmora::Search::SearchEngine> LibraryShelf::Search() const {
    std::lock_guard guard(searchLock_);
    if (!search_)
        search_ = reader_->Suche();
    return search_;
}

std::shared_ptr<const Search::WikiSearchPrefixSlot> LibraryShelf::Prefixes() const {
    std::lock_guard guard(prefixesLock_);
    if (!prefixesBuilder_.joinable() && !disposed_.load() && !prefixes_->Current())
        prefixesBuilder_ = std::jthread([this](std::stop_token stop) {
            // Searches run meanwhile and ask the index the whole way: they come first.
            Velmora::Core::LowerThreadPriority();
            try {
                WaitForPrefixes(stop);
            } catch (const std::exception&) {
                // Without a table every search asks the index; nothing is lost but time.
            }
        });
    return prefixes_;
}

std::shared_ptr<const Search::WikiSearchPrefixTable>
LibraryShelf::WaitForPrefixes(std::stop_token stop) const {
    // One maker at a time in the process: a caller that waits while the background makes this table
    // gets that table, and shelves opened together do not make theirs side by side.
    // The wait for the other maker keeps listening to the stop, so that closing this shelf never waits
    // for another shelf's table.
    static std::timed_mutex making;
    std::unique_lock guard(making, std::defer_lock);
    while (!guard.try_lock_for(std::chrono::milliseconds(20)))
        Velmora::Core::ThrowIfStopRequested(stop);
    if (auto table = prefixes_->Current())
        return table;
    auto table = Search::WikiSearchPrefixTable::Open(file_.Path, *Search(), stop);
    prefixes_->Set(table);
    return table;
}

bool LibraryShelf::ReadPrefixes(std::stop_token stop) const {
    if (prefixes_->Current())
        return true;
    // Without a file the engine is not opened here: a shelf is searched through it only when asked.
    std::error_code missing;
    if (!std::filesystem::exists(Search::WikiSearchPrefixTable::FileOf(file_.Path), missing))
        return false;
    auto table = Search::WikiSearchPrefixTable::Load(file_.Path, *Search(), stop);
    if (!table)
        return false;
    prefixes_->Set(std::move(table));
    return true;
}

std::string LibraryShelf::Name(std::optional<std::string_view> language,
                               const Contracts::Settings::WikiCatalog* catalog) const {
    const auto& manifest = Manifest();
    std::optional<std::string> name = manifest.Name;
    if (catalog) {
        const auto* translations = manifest.NameTranslations ? &*manifest.NameTranslations : nullptr;
        name =
            Contracts::Translations::LocalizedText::Get(
                translations, manifest.Name ? std::optional<std::string_view>(*manifest.Name) : std::nullopt,
                language.value_or(std::string_view()), *catalog)
                .Text;
    }
    if (!name || name->empty())
        return manifest.Code.value_or("");
    return *name;
}

void LibraryShelf::Dispose() {
    if (disposed_.exchange(true))
        return;
    {
        std::lock_guard guard(prefixesLock_);
        if (prefixesBuilder_.joinable()) {
            prefixesBuilder_.request_stop();
            prefixesBuilder_.join();
        }
    }
    {
        std::lock_guard guard(searchLock_);
        if (search_)
            search_->Dispose();
    }
    reader_->Dispose();
    closed_ = true;
}

} // namespace KAVIRON::Wiki::Client::Core::Library
