#pragma once

#include "ShelfLibrary.h"

#include <KAVIRON.Wiki.Client.Core/Options/ShelfClientOptions.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiShelfSearch.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <functional>
#include <memory>
#include <mutex>

namespace KAVIRON::Wiki::Client::Core::Library {

/// The library client put together over one data folder: the options, the clock, the shelf store, the
/// library reading it and the search over the library's shelves. It owns all of them and closes them
/// in the one order that cannot hang: the library (which listens to the store) before the store.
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

    /// Closes the library with its open shelves while the store it listens to still stands; the store
    /// and the search hold no open file of their own. Must not run inside a handler of the library's
    /// change event (the library waits for the build that raised it). Only the first call acts; the
    /// members stay readable and the library answers with its empty view.
    void Dispose();

private:
    Options::ShelfClientOptions options_;
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    std::shared_ptr<Regale::ShelfStore> store_;
    std::shared_ptr<ShelfLibrary> library_;
    std::shared_ptr<Search::WikiShelfSearch> search_;
    std::once_flag disposed_;
};

} // namespace KAVIRON::Wiki::Client::Core::Library
