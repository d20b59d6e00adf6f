#pragma once

#include "Startart.h"

#include <Ordavin.Kern/Dokumente/IDokumentArt.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Befehlszeile {

/// One start's command line, read into what the program entry dispatches on. Reading never fails:
/// whatever cannot be used becomes a hint for the information page.
struct Aufruf {
    Befehlszeile::Startart Startart = Befehlszeile::Startart::Verwaltung;
    /// Only with `Dokument`; compared by identity.
    const Dokumente::IDokumentArt* Art = nullptr;
    /// Full path of the GDT request file; only with `Dokument`.
    std::optional<std::string> GdtDatei;
    /// Full path of the self-test report; only with `Selbsttest`.
    std::optional<std::string> Ergebnisdatei;
    /// Full path of the database-machine job file; only with `Datenbankrechner`.
    std::optional<std::string> Auftragsdatei;
    bool MitDaten = false;
    std::vector<std::string> Hinweise;

    bool operator==(const Aufruf&) const = default;

    using Pfadnormalisierer = std::function<std::string(std::string_view)>;

    /// Arguments of the self-update framework begin with "--" and this word; they are skipped.
    static constexpr std::string_view RahmenWort = "velmora";

    /// The record of an empty command line.
    static const Aufruf& Leer();

    static Aufruf Lesen(const std::vector<std::string>& argumente, bool schraegstrichErlaubt,
                        const Pfadnormalisierer& pfadNormalisieren);

    /// The option's name in lower case, or none when the argument is no option.
    static std::optional<std::string> Option(std::string_view argument, bool schraegstrichErlaubt);
    /// The value written inside the argument after "=" or ":", or none.
    static std::optional<std::string> Wert(std::string_view argument);
    static bool SiehtAusWiePfad(std::string_view text);
};

} // namespace Ordavin::Kern::Befehlszeile

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Befehlszeile::Aufruf> {
    using A = Ordavin::Kern::Befehlszeile::Aufruf;
    static constexpr std::string_view Name = "Aufruf";
    static constexpr auto Members = std::tuple{
        Member("Startart", &A::Startart),           Member("Art", &A::Art),
        Member("GdtDatei", &A::GdtDatei),           Member("Ergebnisdatei", &A::Ergebnisdatei),
        Member("Auftragsdatei", &A::Auftragsdatei), Member("MitDaten", &A::MitDaten),
        Member("Hinweise", &A::Hinweise),
    };
};
