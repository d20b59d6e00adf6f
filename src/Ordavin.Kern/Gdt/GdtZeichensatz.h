/*
 * Names the character sets a GDT file can have and gives each a fixed text name through a
 * specialisation of Velmora::Core::EnumNames.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>

namespace Ordavin::Kern::Gdt {

/// The character set of a GDT file. There is no member 0.
enum class GdtZeichensatz : std::int32_t { SiebenBit = 1, Cp437 = 2, Iso88591 = 3, Iso885915 = 4, Utf8 = 5 };

} // namespace Ordavin::Kern::Gdt

template <> struct Velmora::Core::EnumNames<Ordavin::Kern::Gdt::GdtZeichensatz> {
    using Z = Ordavin::Kern::Gdt::GdtZeichensatz;
    // Each text repeats its enumerator's spelling; a new enumerator needs its pair here as well.
    static constexpr std::array Values{
        std::pair{Z::SiebenBit, std::string_view("SiebenBit")},
        std::pair{Z::Cp437, std::string_view("Cp437")}, std::pair{Z::Iso88591, std::string_view("Iso88591")},
        std::pair{Z::Iso885915, std::string_view("Iso885915")}, std::pair{Z::Utf8, std::string_view("Utf8")}};
};
