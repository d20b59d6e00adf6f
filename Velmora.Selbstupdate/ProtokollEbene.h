#pragma once

#include <Velmora.Core/Record.h>
#include <exception>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>

namespace Velmora::Selbstupdate {

enum class ProtokollEbene { Info = 0, Warnung = 1, Fehler = 2 };

/// Where the self-update reports: a level, a text and an exception, which may be null.
using Protokoll = std::function<void(ProtokollEbene, std::string_view, std::exception_ptr)>;

} // namespace Velmora::Selbstupdate

template <> struct Velmora::Core::EnumNames<Velmora::Selbstupdate::ProtokollEbene> {
    using E = Velmora::Selbstupdate::ProtokollEbene;
    static constexpr std::pair<E, std::string_view> Values[] = {
        {E::Info, "Info"}, {E::Warnung, "Warnung"}, {E::Fehler, "Fehler"}};
};
