#pragma once

#include <functional>
#include <string_view>

namespace Velmora::Selbstupdate::Paket {

/// The levels of the packaging layer's own log lines.
enum class PackageLogLevel { Trace, Debug, Information, Warning, Error, Critical };

/// Where the packaging layer writes its log lines; may be empty.
using PackageLogger = std::function<void(PackageLogLevel, std::string_view)>;

} // namespace Velmora::Selbstupdate::Paket
