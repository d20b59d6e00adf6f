#pragma once

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Mail {

/// One mail to send: through the practitioner's account to the recipients, with the PDF attached or as
/// text alone.
struct Mailauftrag {
    Modell::Behandler Behandler;
    std::vector<Modell::Empfaenger> Empfaenger;
    std::string Betreff;
    std::string Nachricht;
    /// None for a mail of text alone.
    std::optional<std::vector<std::uint8_t>> Pdf;
    std::string PdfName;
    std::optional<std::string> RezeptId;
    /// The patient's name as text.
    std::optional<std::string> Patient;

    bool operator==(const Mailauftrag&) const = default;
};

} // namespace Ordavin::Kern::Mail

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Mail::Mailauftrag> {
    using M = Ordavin::Kern::Mail::Mailauftrag;
    static constexpr std::string_view Name = "Mailauftrag";
    static constexpr auto Members = std::tuple{
        Member("Behandler", &M::Behandler),
        Member("Empfaenger", &M::Empfaenger),
        Member("Betreff", &M::Betreff),
        Member("Nachricht", &M::Nachricht),
        Member("Pdf", &M::Pdf),
        Member("PdfName", &M::PdfName),
        Member("RezeptId", &M::RezeptId),
        Member("Patient", &M::Patient),
    };
};
