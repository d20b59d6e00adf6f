#pragma once

#include <Ordavin.Kern/Modell/PatientDaten.h>
#include <Velmora.Core/Time.h>

namespace Ordavin::Kern::Gdt {

/// What the answer to the practice system says about a saved prescription.
struct GdtAntwort {
    Modell::PatientDaten Patient;
    std::chrono::year_month_day Datum = std::chrono::year{1} / 1 / 1;
    Velmora::Core::TimeOfDay Uhrzeit;
    /// Code for field 8402; "ALLG00" when blank.
    std::optional<std::string> Kennfeld = "ALLG00";
    std::optional<std::string> EmpfaengerId;
    /// This program as sender.
    std::optional<std::string> AbsenderId;
    /// Result texts, each becoming one or more 6220 lines.
    std::vector<std::string> Befundzeilen;
    /// Full path of the filed PDF; none for no reference.
    std::optional<std::string> PdfDatei;
    std::string PdfBeschreibung = "Chinesisches Rezept";

    bool operator==(const GdtAntwort&) const = default;
};

} // namespace Ordavin::Kern::Gdt

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Gdt::GdtAntwort> {
    using A = Ordavin::Kern::Gdt::GdtAntwort;
    static constexpr std::string_view Name = "GdtAntwort";
    static constexpr auto Members = std::tuple{
        Member("Patient", &A::Patient),
        Member("Datum", &A::Datum),
        Member("Uhrzeit", &A::Uhrzeit),
        Member("Kennfeld", &A::Kennfeld),
        Member("EmpfaengerId", &A::EmpfaengerId),
        Member("AbsenderId", &A::AbsenderId),
        Member("Befundzeilen", &A::Befundzeilen),
        Member("PdfDatei", &A::PdfDatei),
        Member("PdfBeschreibung", &A::PdfBeschreibung),
    };
};
