#pragma once

#include <Ordavin.Kern/Befehlszeile/Aufruf.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Dokumente/IDokumentArt.h>
#include <Ordavin.Kern/Einstellungen/GdtEinstellungen.h>
#include <Ordavin.Kern/Gdt/GdtAntwort.h>
#include <Ordavin.Kern/Gdt/GdtAuftrag.h>
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace Ordavin::Kern::Gdt {

/// The outcome of opening a GDT call.
struct GdtStart {
    std::optional<GdtAuftrag> Auftrag;
    /// The document kind to open; compared by identity.
    const Dokumente::IDokumentArt* Art = nullptr;
    /// The request file that was used; none when no file was known.
    std::optional<std::string> Datei;
    /// The German message of a failure.
    std::optional<std::string> Fehler;

    bool operator==(const GdtStart&) const = default;

    bool Ok() const { return Auftrag.has_value() && !Fehler.has_value(); }
};

/// The steps of a GDT call that belong to no window: opening it, the new prescription, the stored one a
/// 6311 request points to, and the answer after saving.
class GdtAblauf {
public:
    /// Never throws for a missing, unreadable or invalid request file: that becomes `Fehler`.
    static GdtStart Lesen(const Befehlszeile::Aufruf& aufruf, const Einstellungen::GdtEinstellungen& gdt);

    static Modell::Rezept NeuesRezept(const GdtAuftrag& auftrag, const Dokumente::IDokumentArt& art,
                                      const Modell::PraxisEinstellungen& praxis,
                                      const std::optional<Modell::Behandler>& behandler,
                                      std::chrono::local_time<std::chrono::microseconds> jetzt);

    static std::optional<Modell::Rezept> Vorhandenes(const Datenbank::Datenbank& datenbank,
                                                     const GdtAuftrag& auftrag, std::stop_token stop);

    static GdtAntwort Antwort(const Modell::Rezept& rezept, const std::optional<GdtAuftrag>& auftrag,
                              const Einstellungen::GdtEinstellungen& gdt,
                              const Modell::PraxisEinstellungen& praxis,
                              const std::optional<std::string>& pdfDatei);

    /// None when the answer was written; otherwise the notice for the user (the prescription is saved).
    static std::optional<std::string> AntwortSchreiben(const GdtAntwort& antwort,
                                                       const Einstellungen::GdtEinstellungen& gdt,
                                                       const std::optional<GdtAuftrag>& auftrag);

    /// Attempts at reading a request file the practice system still holds, and the pause between them.
    static constexpr int Leseversuche = 10;
    static constexpr std::chrono::milliseconds Lesepause{50};
};

} // namespace Ordavin::Kern::Gdt

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Gdt::GdtStart> {
    using S = Ordavin::Kern::Gdt::GdtStart;
    static constexpr std::string_view Name = "GdtStart";
    static constexpr auto Members =
        std::tuple{Member("Auftrag", &S::Auftrag), Member("Art", &S::Art), Member("Datei", &S::Datei),
                   Member("Fehler", &S::Fehler), Derived("Ok", &S::Ok)};
};
