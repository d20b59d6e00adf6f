#pragma once

#include "GdtZeichensatz.h"

#include <Ordavin.Kern/Modell/PatientDaten.h>
#include <Velmora.Core/Time.h>
#include <stdexcept>

namespace Ordavin::Kern::Gdt {

/// The accepted request record types (field 8000).
enum class GdtSatzart : std::int32_t {
    Stammdaten = 6301,
    NeueUntersuchung = 6302,
    UntersuchungZeigen = 6311
};

/// A request of the practice system, read from its GDT file.
struct GdtAuftrag {
    GdtSatzart Satzart = GdtSatzart::NeueUntersuchung;
    Modell::PatientDaten Patient;
    /// GDT version as the file states it (9218, else 0001).
    std::optional<std::string> Version;
    /// The set the file was read in.
    GdtZeichensatz Zeichensatz = GdtZeichensatz::Cp437;
    /// This program as the practice system names it (8315).
    std::optional<std::string> EmpfaengerId;
    /// The practice system (8316).
    std::optional<std::string> AbsenderId;
    /// Requested device or procedure code (8402); selects the document kind.
    std::optional<std::string> Kennfeld;
    std::optional<std::chrono::year_month_day> Datum;
    std::optional<Velmora::Core::TimeOfDay> Uhrzeit;
    /// The time field's text, trimmed and otherwise unchanged.
    std::optional<std::string> UhrzeitRoh;
    /// What was unusual about the file, in the order it arose.
    std::vector<std::string> Hinweise;

    bool operator==(const GdtAuftrag&) const = default;
};

/// A request file that cannot be used; the message is shown to the user unchanged.
class GdtFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ordavin::Kern::Gdt

template <> struct Velmora::Core::EnumNames<Ordavin::Kern::Gdt::GdtSatzart> {
    using S = Ordavin::Kern::Gdt::GdtSatzart;
    static constexpr std::array Values{
        std::pair{S::Stammdaten, std::string_view("Stammdaten")},
        std::pair{S::NeueUntersuchung, std::string_view("NeueUntersuchung")},
        std::pair{S::UntersuchungZeigen, std::string_view("UntersuchungZeigen")}};
};

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Gdt::GdtAuftrag> {
    using A = Ordavin::Kern::Gdt::GdtAuftrag;
    static constexpr std::string_view Name = "GdtAuftrag";
    static constexpr auto Members = std::tuple{
        Member("Satzart", &A::Satzart),           Member("Patient", &A::Patient),
        Member("Version", &A::Version),           Member("Zeichensatz", &A::Zeichensatz),
        Member("EmpfaengerId", &A::EmpfaengerId), Member("AbsenderId", &A::AbsenderId),
        Member("Kennfeld", &A::Kennfeld),         Member("Datum", &A::Datum),
        Member("Uhrzeit", &A::Uhrzeit),           Member("UhrzeitRoh", &A::UhrzeitRoh),
        Member("Hinweise", &A::Hinweise),
    };
};
