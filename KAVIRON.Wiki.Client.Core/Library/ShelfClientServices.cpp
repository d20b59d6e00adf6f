#include "ShelfClientServices.h"

namespace KAVIRON::Wiki::Client::Core::Library {

namespace {

Options::ShelfClientOptions Configured(const ShelfClientServices::Configure& configure) {
    Options::ShelfClientOptions options;
    if (configure)
        configure(options);
    return options;
}

} // namespace

ShelfClientServices::ShelfClientServices(const Configure& configure,
                                         std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : options_(Configured(configure)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()),
      store_(std::make_shared<Regale::ShelfStore>(options_, Velmora::Selbstupdate::Protokoll{}, clock_)),
      library_(std::make_shared<ShelfLibrary>(store_, Velmora::Selbstupdate::Protokoll{}, clock_)),
      search_(std::make_shared<Search::WikiShelfSearch>(library_)) {}

void ShelfClientServices::Dispose() {
    // The library unsubscribes from the store and closes its shelves; the store holds no open file.
    std::call_once(disposed_, [this] { library_->Dispose(); });
}

} // namespace KAVIRON::Wiki::Client::Core::Library
