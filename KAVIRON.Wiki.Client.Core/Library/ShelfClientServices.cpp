/*
 * Wires the client's objects together and takes them down again. Store, library and search build
 * on one another in the constructor, an updater can be added on the same store afterwards, and
 * Dispose ends the updater before the library.
 */
#include "ShelfClientServices.h"

#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdateServices.h>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Library {

namespace {

// Calling an empty std::function would throw, so without one the defaults are returned unchanged.
Options::ShelfClientOptions Configured(const ShelfClientServices::Configure& configure) {
    Options::ShelfClientOptions options;
    if (configure)
        configure(options);
    return options;
}

} // namespace

// Members are initialised in the order the class declares them, and later ones read earlier ones:
// the store needs the options and clock, the library the store, the search the library. Moving a
// declaration can break this.
ShelfClientServices::ShelfClientServices(const Configure& configure,
                                         std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : options_(Configured(configure)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()),
      store_(std::make_shared<Regale::ShelfStore>(options_, Velmora::Selbstupdate::Protokoll{}, clock_)),
      library_(std::make_shared<ShelfLibrary>(store_, Velmora::Selbstupdate::Protokoll{}, clock_)),
      search_(std::make_shared<Search::WikiShelfSearch>(library_)),
      notes_(std::make_shared<Options::FileEntryNoteStore>(options_.NotesFile(),
                                                           std::make_shared<Velmora::Core::OneSlotLock>())),
      settings_(std::make_shared<Options::FileClientSettingsStore>(
          options_.SettingsFile(), std::make_shared<Velmora::Core::OneSlotLock>())) {}

void ShelfClientServices::AddShelfUpdates(const std::function<void(Updates::ShelfUpdateOptions&)>& configure,
                                          Velmora::Selbstupdate::Protokoll log) {
    if (!configure)
        throw std::invalid_argument("configure");
    // Both checks come before anything is created, so a refused call leaves an existing updater in
    // place.
    if (updater_)
        throw std::logic_error("Der Aktualisierer der Regale ist schon eingerichtet.");
    updater_ = Updates::ShelfUpdateServices::Create(store_, configure, std::move(log), clock_);
}

void ShelfClientServices::Dispose() {
    // The updater's loop and its pending cleanup end first, so that no install runs into a closed
    // library; then the library unsubscribes from the store and closes its shelves.
    std::call_once(disposed_, [this] {
        // Null when no updater was added.
        if (updater_)
            updater_->Dispose();
        library_->Dispose();
    });
}

} // namespace KAVIRON::Wiki::Client::Core::Library
