#pragma once

#include "RezeptDokument.h"

#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Druck {

/// One installed printer as the printing path lists it.
struct Drucker {
    /// The spooler's name of the queue, the key for every later call.
    std::string Name;
    std::string Anzeige;
    /// The spooler's default printer.
    bool Standard = false;
    /// The printer puts nothing on paper (it writes a file or discards the job).
    bool Virtuell = false;
    /// The printer writes PDF files (a "cups-pdf:" device).
    bool Pdf = false;

    bool operator==(const Drucker&) const = default;

    /// What a list shows: `Anzeige`, else the name.
    std::string Text() const { return Anzeige.empty() ? Name : Anzeige; }
};

/// One paper tray of a printer. `Kennung` is the keyword the spooler knows the tray by.
struct Druckerfach {
    std::string Kennung;
    std::string Name;

    bool operator==(const Druckerfach&) const = default;
};

/// What one printer offers.
struct Druckerfaehigkeiten {
    /// In the driver's order.
    std::vector<Druckerfach> Faecher;
    /// Which of A5, A4 and A6 the printer takes, in that order.
    std::vector<Modell::Papierformat> Formate;
    /// The printer can print on both sides (printing itself stays one-sided).
    bool Beidseitig = false;

    bool operator==(const Druckerfaehigkeiten&) const = default;

    /// "A5", "A4", "A6" for `Formate`, in the same order.
    std::vector<std::string> Formatnamen() const;
};

/// One print order.
struct Druckauftrag {
    /// The job name in the printer queue.
    std::string Titel;
    std::string Drucker;
    /// `Druckerfach::Kennung` of the chosen tray; none leaves the printer's own setting.
    std::optional<std::string> Fach;
    Modell::Papierformat Format = Modell::Papierformat::A5;
    bool Querformat = false;
    std::int32_t Exemplare = 1;
    /// When set, the PDF goes into this file instead of onto paper.
    std::optional<std::string> Ausgabedatei;
    /// The print call returns only once the spooler reports the job printed, not already when the
    /// printer has taken it; a job the spooler cancels or aborts fails.
    bool BisGedruckt = false;

    bool operator==(const Druckauftrag&) const = default;
};

/// How the program reaches the workstation's printers: list them, ask what one offers, print a
/// prescription. Every print failure is a `DruckFehler` with the German text the dialogs show; a stop
/// request ends a job as `Velmora::Core::OperationCanceled`.
class IDruckweg {
public:
    virtual ~IDruckweg() = default;

    /// The default printer first, then by name; empty when the spooler cannot be reached. Blocks for at
    /// most a few seconds; a spooler that does not answer in time fails with `DruckFehler`.
    virtual std::vector<Druck::Drucker> Drucker() = 0;
    /// Empty trays and formats when the printer cannot be asked. Blocks for at most a few seconds; a
    /// spooler that does not answer in time fails with `DruckFehler`.
    virtual Druckerfaehigkeiten Faehigkeiten(std::string_view drucker) = 0;
    /// Renders the document and hands it to the printer as one job; returns once the printer has taken
    /// it. Blocks for at most the path's time limit.
    virtual void Drucken(const Druckauftrag& auftrag, const RezeptDokument& dokument,
                         std::stop_token stop) = 0;
    /// Whether the spooler answers at all (an empty printer list may mean either). Blocks.
    virtual bool Erreichbar() { return true; }
};

/// The printing path of this workstation.
class Druckwege {
public:
    static std::unique_ptr<IDruckweg> FuerDiesenRechner();
};

} // namespace Ordavin::Kern::Druck

namespace Velmora::Core {

template <> struct RecordDescription<Ordavin::Kern::Druck::Drucker> {
    using D = Ordavin::Kern::Druck::Drucker;
    static constexpr std::string_view Name = "Drucker";
    static constexpr auto Members =
        std::tuple{Member("Name", &D::Name), Member("Anzeige", &D::Anzeige), Member("Standard", &D::Standard),
                   Member("Virtuell", &D::Virtuell), Member("Pdf", &D::Pdf)};
};

template <> struct RecordDescription<Ordavin::Kern::Druck::Druckerfach> {
    using F = Ordavin::Kern::Druck::Druckerfach;
    static constexpr std::string_view Name = "Druckerfach";
    static constexpr auto Members = std::tuple{Member("Kennung", &F::Kennung), Member("Name", &F::Name)};
};

template <> struct RecordDescription<Ordavin::Kern::Druck::Druckerfaehigkeiten> {
    using F = Ordavin::Kern::Druck::Druckerfaehigkeiten;
    static constexpr std::string_view Name = "Druckerfaehigkeiten";
    static constexpr auto Members =
        std::tuple{Member("Faecher", &F::Faecher), Member("Formate", &F::Formate),
                   Member("Beidseitig", &F::Beidseitig), Derived("Formatnamen", &F::Formatnamen)};
};

template <> struct RecordDescription<Ordavin::Kern::Druck::Druckauftrag> {
    using A = Ordavin::Kern::Druck::Druckauftrag;
    static constexpr std::string_view Name = "Druckauftrag";
    static constexpr auto Members = std::tuple{Member("Titel", &A::Titel),
                                               Member("Drucker", &A::Drucker),
                                               Member("Fach", &A::Fach),
                                               Member("Format", &A::Format),
                                               Member("Querformat", &A::Querformat),
                                               Member("Exemplare", &A::Exemplare),
                                               Member("Ausgabedatei", &A::Ausgabedatei),
                                               Member("BisGedruckt", &A::BisGedruckt)};
};

} // namespace Velmora::Core
