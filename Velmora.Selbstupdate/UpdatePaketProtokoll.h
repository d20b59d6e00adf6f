#pragma once

#include "Paket/PackageLog.h"
#include "ProtokollEbene.h"

#include <string_view>

namespace Velmora::Selbstupdate {

/// Brings the packaging layer's log lines into the self-update's log: below information they are
/// dropped; information, warnings and errors keep their level (critical counts as error), and each
/// text begins with "Paketrahmen: ". A failure of the log is ignored.
class UpdatePaketProtokoll {
public:
    static constexpr std::string_view Praefix = "Paketrahmen: ";

    explicit UpdatePaketProtokoll(Protokoll ziel) : ziel_(std::move(ziel)) {}

    void operator()(Paket::PackageLogLevel ebene, std::string_view text) const noexcept;

private:
    Protokoll ziel_;
};

} // namespace Velmora::Selbstupdate
