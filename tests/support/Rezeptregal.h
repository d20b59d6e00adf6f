#pragma once

#include <cstdint>
#include <string>

namespace Ordavin::Test {

/// A small shelf for the tests of the prescription editor, written with the shelf writer: three herbs
/// with doses for raw herbs, granules and drops (one with the caution mark and a caution text, one with
/// the mark alone), a formula of the three, a patent medicine, and a formula without recipe data, which
/// the library can only give a reason for. Every title starts with "Gan", so that one search finds them.
struct Rezeptregal {
    static constexpr std::int64_t Gancao = 5001;
    static constexpr std::int64_t Ganoderma = 5002;
    static constexpr std::int64_t Ganjiang = 5003;
    static constexpr std::int64_t Formel = 6001;
    static constexpr std::int64_t OhneDaten = 6002;
    static constexpr std::int64_t Fertigarznei = 7001;

    static constexpr const char* Vorsicht = "Nicht bei Blutungsneigung.";

    /// Writes the shelf "rezept-test" of the release into the folder and returns the file's path.
    static std::string Bauen(const std::string& ordner, std::int32_t release = 1);
};

} // namespace Ordavin::Test
