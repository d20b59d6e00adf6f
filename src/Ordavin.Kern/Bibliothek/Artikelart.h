/*
 * Sorts library articles into five kinds and pairs each with its text for the record layer.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Ordavin::Kern::Bibliothek {

/// The kind of a library article as the prescription side sees it.
enum class Artikelart : std::int32_t {
    // Stands for every article whose recipe type is missing or has no kind here.
    Sonstiges = 0,
    Arznei = 1,
    Rezeptur = 2,
    Fertigarznei = 3,
    Akupunkturpunkt = 4
};

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::EnumNames<Ordavin::Kern::Bibliothek::Artikelart> {
    using A = Ordavin::Kern::Bibliothek::Artikelart;
    // The array takes its size from the rows, so a new kind needs only its own row.
    static constexpr std::array Values{
        std::pair{A::Sonstiges, std::string_view("Sonstiges")},
        std::pair{A::Arznei, std::string_view("Arznei")},
        std::pair{A::Rezeptur, std::string_view("Rezeptur")},
        std::pair{A::Fertigarznei, std::string_view("Fertigarznei")},
        std::pair{A::Akupunkturpunkt, std::string_view("Akupunkturpunkt")},
    };
};
