#pragma once

#include <Velmora.Core/Record.h>
#include <Velmora.Selbstupdate/Ereignis.h>
#include <cstdint>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// One installed release as the shelf store hands it out.
struct ShelfFile {
    std::string Code;
    std::int32_t Number = 0;
    /// Full path of the shelf file.
    std::string Path;

    bool operator==(const ShelfFile&) const = default;
};

/// The installed shelves as the library reads them, and the news of every install.
class IShelfSource {
public:
    virtual ~IShelfSource() = default;
    virtual std::vector<ShelfFile> GetShelves(std::stop_token stop) = 0;
    /// Raised after each install, outside every lock of the source.
    virtual Velmora::Selbstupdate::Ereignis<>& Changed() = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Regale::ShelfFile> {
    using F = KAVIRON::Wiki::Client::Core::Regale::ShelfFile;
    static constexpr std::string_view Name = "ShelfFile";
    static constexpr auto Members =
        std::tuple{Member("Code", &F::Code), Member("Number", &F::Number), Member("Path", &F::Path)};
};

} // namespace Velmora::Core
