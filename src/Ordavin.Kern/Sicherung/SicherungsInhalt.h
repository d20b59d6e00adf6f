#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Sicherung {

/// Collection names compared byte by byte, which for the names a backup holds is code-unit order.
struct Ordinal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
};

/// Documents written per collection, in the order the entries were written.
using SammlungsZaehlung = std::map<std::string, std::int64_t, Ordinal>;

/// The manifest "sicherung.json" of a backup archive.
struct SicherungsInhalt {
    std::string Art = "Ordavin-Sicherung";
    std::int32_t Format = 1;
    std::string Zeit;
    std::optional<std::string> Version;
    std::optional<std::string> Rechner;
    std::string Datenbank;
    SammlungsZaehlung Sammlungen;

    /// All documents of the archive.
    std::int64_t Dokumente() const;

    bool operator==(const SicherungsInhalt&) const = default;
};

/// Counts print as what they are, like other lists.
inline void PrintValue(std::string& out, const SammlungsZaehlung&) {
    out += "Liste";
}

/// The manifest's JSON form: indented by two spaces with CR LF, the program's escaping.
struct SicherungJson {
    static std::string Schreiben(const SicherungsInhalt& inhalt);
    /// Starts from the defaults and takes what the text holds. A JSON null gives nothing. Throws
    /// std::invalid_argument for text that is no JSON object of the manifest's shape.
    static std::optional<SicherungsInhalt> Lesen(std::string_view text);
};

} // namespace Ordavin::Kern::Sicherung

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Sicherung::SicherungsInhalt> {
    using T = Ordavin::Kern::Sicherung::SicherungsInhalt;
    static constexpr std::string_view Name = "SicherungsInhalt";
    static constexpr auto Members = std::tuple{Member("Art", &T::Art),
                                               Member("Format", &T::Format),
                                               Member("Zeit", &T::Zeit),
                                               Member("Version", &T::Version),
                                               Member("Rechner", &T::Rechner),
                                               Member("Datenbank", &T::Datenbank),
                                               Member("Sammlungen", &T::Sammlungen),
                                               Derived("Dokumente", &T::Dokumente)};
};
