#pragma once

#include <Ordavin.Kern/Modell/Rezept.h>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// The plain German text of a prescription: the result lines of the GDT answer, the body of a mail and the
/// text of a favourite. Its totals and dosage-form names also serve the PDF, the editor and the editing
/// rules. Numbers in German form whatever the machine's locale.
class RezeptText {
public:
    static std::vector<std::string> Zeilen(const Modell::Rezept& rezept);
    /// Name, amount with unit, and the hint in brackets.
    static std::string Position(const Modell::Position& position);
    /// "0.##" with a decimal comma, a blank and the unit; none without an amount.
    static std::optional<std::string> Menge(const std::optional<Velmora::Core::Dezimal>& menge,
                                            const std::optional<std::string>& einheit);
    /// The amounts added up per unit ("OP" packs never), joined by " · "; none when nothing counts. A
    /// total beyond the decimal's range reads "mehr als" and the largest amount; it never throws.
    static std::optional<std::string> Summe(const std::vector<Modell::Position>& positionen);
    static std::string Darreichung(Modell::Darreichungsform form);
};

} // namespace Ordavin::Kern::Dokumente
