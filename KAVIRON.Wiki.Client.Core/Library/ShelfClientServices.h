#pragma once

#include "LibraryViewState.h"
#include "ShelfLibrary.h"

#include <KAVIRON.Wiki.Client.Core/Options/FileStore.h>
#include <KAVIRON.Wiki.Client.Core/Options/ShelfClientOptions.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiShelfSearch.h>
#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdater.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <functional>
#include <memory>
#include <mutex>

namespace KAVIRON::Wiki::Client::Core::Library {

/// The library client put together over one data folder: the options, the clock, the shelf store, the
/// library reading it, the search over the library's shelves, the stores of the notes and the settings
/// file, and, when added, the background shelf updater. It owns all of them and closes them in the one
/// order that cannot hang: the updater (which installs into the store) first, then the library (which
/// listens to the store), then the store.
class ShelfClientServices {
public:
    using Configure = std::function<void(Options::ShelfClientOptions&)>;

    /// Options with their defaults, changed by `configure` when one is given. Nothing is read or
    /// opened yet: the store reads its index and the library its shelves on first use.
    explicit ShelfClientServices(const Configure& configure = {},
                                 std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {});
    ShelfClientServices(const ShelfClientServices&) = delete;
    ShelfClientServices& operator=(const ShelfClientServices&) = delete;
    ~ShelfClientServices() { Dispose(); }

    const Options::ShelfClientOptions& ClientOptions() const { return options_; }
    const std::shared_ptr<Regale::ShelfStore>& Store() const { return store_; }
    const std::shared_ptr<ShelfLibrary>& Library() const { return library_; }
    const std::shared_ptr<Search::WikiShelfSearch>& Search() const { return search_; }
    /// The notes file: ShelfClientOptions::NotesPath, else "notizen.json" in the data folder.
    const std::shared_ptr<Options::FileEntryNoteStore>& Notes() const { return notes_; }
    /// The settings file: ShelfClientOptions::SettingsPath, else "einstellungen.json" in the data folder.
    const std::shared_ptr<Options::FileClientSettingsStore>& Settings() const { return settings_; }
    /// A new state for one view of the library; each view has its own.
    std::unique_ptr<LibraryViewState> NewViewState() const { return std::make_unique<LibraryViewState>(); }

    /// Adds the background shelf updater on this client's store, with options from their defaults
    /// changed by `configure`. Once only; throws std::invalid_argument naming "configure" when none is
    /// given and std::logic_error when an updater was added before. Nothing is started: the owner
    /// starts it with ShelfUpdater::EnsureStarted once the library has loaded.
    void AddShelfUpdates(const std::function<void(Updates::ShelfUpdateOptions&)>& configure,
                         Velmora::Selbstupdate::Protokoll log = {});
    /// The updater; none unless added.
    const std::shared_ptr<Updates::ShelfUpdater>& Updater() const { return updater_; }

    /// Stops the updater and waits for it, then closes the library with its open shelves while the
    /// store it listens to still stands; the store and the search hold no open file of their own. Must not
    /// run inside a handler of the library's change event (the library waits for the build that raised it).
    /// Only the first call acts; the members stay readable and the library answers with its empty view.
    void Dispose();

private:
    Options::ShelfClientOptions options_;
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    std::shared_ptr<Regale::ShelfStore> store_;
    std::shared_ptr<ShelfLibrary> library_;
    std::shared_ptr<Search::WikiShelfSearch> search_;
    std::shared_ptr<Options::FileEntryNoteStore> notes_;
    std::shared_ptr<Options::FileClientSettingsStore> settings_;
    std::shared_ptr<Updates::ShelfUpdater> updater_;
    std::once_flag disposed_;
};

} // namespace KAVIRON::Wiki::Client::Core::Library
