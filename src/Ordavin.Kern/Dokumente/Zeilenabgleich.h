#pragma once

#include "Abgleich.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <Velmora.Blocks/Regex.h>
#include <Velmora.Core/Dezimal.h>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace Ordavin::Kern::Dokumente {

/// One line of an old prescription taken apart: the medicine's name, its amount and unit, and a remark.
struct ZerlegteZeile {
    std::string Name;
    /// In the form the program writes units ("g", "Btl.", "OP").
    std::optional<std::string> Einheit;
    std::optional<std::string> Rest;
    std::optional<Velmora::Core::Dezimal> Menge;

    bool operator==(const ZerlegteZeile&) const = default;
};

/// Turns the free text of prescriptions and favourites of the predecessor program (one medicine a line:
/// name, amount, unit, remark) into positions by finding each line's medicine in the library.
class Zeilenabgleich {
public:
    /// Handles the lines one after another. Failures of the library and a stop end the whole matching;
    /// a line that cannot be taken apart or found is never a failure but lands among the unrecognised.
    static Abgleich Abgleichen(std::string_view text, Bibliothek::IBibliothek& bibliothek,
                               Modell::Darreichungsform form, std::stop_token stop);

    /// Without an amount the whole line is the name. Throws Velmora::Core::DezimalFehler for an amount
    /// that is no decimal number (digits of another script, or too many of them).
    static ZerlegteZeile Zerlegen(std::string_view zeile);

    /// Equal in comparison form; never for a missing or blank text. `ohneLeerzeichen` also ignores the
    /// blanks, so that a Pinyin name matches written with and without them.
    static bool Gleich(const std::optional<std::string>& a, const std::optional<std::string>& b,
                       bool ohneLeerzeichen);

    /// Small letters and digits without accents, every other character a blank, blanks single and inside.
    static std::string Normal(std::string_view text);

    /// "OP", "Tr.", "Btl.", "Kps.", "Stk.", "Tbl."; every other unit in small letters.
    static std::string EinheitNormal(std::string_view einheit);

    /// Postcode and town on one line: four or five digits, white space, and the town (trimmed, on one
    /// line); none when the text is not of that form. Read in one pass, so that no text, however long
    /// or odd, takes more than a look at each character.
    static std::optional<std::pair<std::string, std::string>> PlzOrt(std::string_view text);

private:
    static std::optional<Bibliothek::BibliotheksArtikel>
    Finden(std::string_view name, Bibliothek::IBibliothek& bibliothek, std::stop_token stop);
};

} // namespace Ordavin::Kern::Dokumente

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Dokumente::ZerlegteZeile> {
    using Z = Ordavin::Kern::Dokumente::ZerlegteZeile;
    static constexpr std::string_view Name = "ZerlegteZeile";
    static constexpr auto Members = std::tuple{Member("Name", &Z::Name), Member("Einheit", &Z::Einheit),
                                               Member("Rest", &Z::Rest), Member("Menge", &Z::Menge)};
};
